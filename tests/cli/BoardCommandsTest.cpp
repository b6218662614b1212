// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli against the controller emulator: the program runs as a process on the emulator's
// pseudo-terminal, exactly as a user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image/EepromImage.h"
#include "tests/cli/CliProcess.h"
#include "tests/port/PtyController.h"
#include "tests/support/FakeDeviceTree.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> writesIn(const std::vector<std::string>& log) {
  std::vector<std::string> writes;
  for (const std::string& line : log) {
    if (line[0] == '!') writes.push_back(line);
  }
  return writes;
}

// The 52 bytes that the records of data/site-a.eep (the emulator's own board) and
// data/site-b.eep hold.
const std::vector<uint8_t> SiteA{0x00, 0x08, 0x07, 0x70, 0x17, 0x2C, 0x01, 0x64, 0x00, 0x14, 0x05,
                                 0x05, 0x1E, 0x00, 0xC1, 0x03, 0xC8, 0x00, 0x0F, 0x0A, 0x32, 0x00,
                                 0x03, 0x2B, 0x31, 0x32, 0x33, 0x34, 0x32, 0x58, 0x02, 0x00, 0x44,
                                 0x42, 0x30, 0x58, 0x59, 0x5A, 0x00, 0x00, 0x00, 0xC8, 0x14, 0x00,
                                 0xB4, 0x03, 0x32, 0x00, 0x00, 0x12, 0x7A, 0x00};
const std::vector<uint8_t> SiteB{0x00, 0xB0, 0x04, 0x70, 0x17, 0x2C, 0x01, 0x64, 0x00, 0x14, 0x05,
                                 0x05, 0x1E, 0x00, 0xC1, 0x03, 0xC8, 0x00, 0x0B, 0x0A, 0x32, 0x00,
                                 0x03, 0x3B, 0x31, 0x32, 0x33, 0x34, 0x32, 0x58, 0x02, 0x00, 0x44,
                                 0x42, 0x30, 0x41, 0x42, 0x43, 0x00, 0x00, 0x00, 0xC8, 0x14, 0x00,
                                 0xB4, 0x03, 0x32, 0x00, 0x00, 0x12, 0x7A, 0x00};

// The parameter block of an EEPROM.
std::vector<uint8_t> blockOf(const std::array<uint8_t, 256>& eeprom) {
  return {eeprom.begin(), eeprom.begin() + ImageSize};
}

class BoardCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(emulator.start());
    port = emulator.devicePath();
    char pattern[] = "/tmp/quorvane-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  CliRun cli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin() + 1, {"--port", port});
    return runCli(arguments);
  }

  ControllerEmulator emulator;
  std::string port;
  std::string folder;
};

TEST_F(BoardCommandsTest, CommandsGiveTheWindowsTextsAndExitCodes) {
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
    std::vector<std::string> commands;  // what the board received, in order
  };
  const Case cases[] = {
      {{"version"}, "VERSION 2.3.1\n", {"VERSION"}},
      {{"reset"}, "Reset executed\n", {"VERSION", "RESET"}},
      {{"ptt", "auto"}, "PTT is now in automatic mode\n", {"VERSION", "PTTAUTO"}},
      {{"ptt", "on"}, "PTT is now ON\n", {"VERSION", "PTTON"}},
      {{"ptt", "off"}, "PTT is now OFF\n", {"VERSION", "PTTOFF"}},
      {{"test", "rb"},
       "A test needs PTT Off: sending PTT Off first\nPTT is now OFF\nRogerBeep-Test executed\n",
       {"VERSION", "PTTOFF", "VERSION", "RB"}},
      {{"test", "call"},
       "A test needs PTT Off: sending PTT Off first\nPTT is now OFF\nCall-Test executed\n",
       {"VERSION", "PTTOFF", "VERSION", "CALL"}},
      {{"test", "cw"},
       "A test needs PTT Off: sending PTT Off first\nPTT is now OFF\nCW-Test executed\n",
       {"VERSION", "PTTOFF", "VERSION", "CW"}},
  };
  for (const Case& c : cases) {
    emulator.clearLog();
    const CliRun run = cli(c.arguments);
    EXPECT_EQ(run.exitCode, 0) << c.arguments[0] << ": " << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");  // and no progress bar: standard error is no terminal
    EXPECT_EQ(emulator.commandLog(), c.commands) << c.arguments[0];
  }
}

TEST_F(BoardCommandsTest, ARefusingBoardExitsOneWithTheWindowsText) {
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::string unsupported =
      "AVR returns 'VERSION 9.9.9': This Repeater-Version is not supported in the moment\n";
  emulator.setVersionLine("VERSION 9.9.9");
  for (const Case& c : std::vector<Case>{{{"version"}, unsupported},
                                         {{"reset"}, unsupported},
                                         {{"receive", "-o", folder + "/x.eep"}, unsupported},
                                         {{"show"}, unsupported}}) {
    const CliRun run = cli(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.arguments[0];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_FALSE(fs::exists(folder + "/x.eep"));

  emulator.setVersionLine("VERSION 2.3.1");
  EmulatorFaults errors;
  errors.errorAddresses = {0x1D};
  emulator.setFaults(errors);
  const CliRun refused = cli({"receive", "-o", folder + "/x.eep"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "Receiving from AVR failed at Byte 0x1D!\n");
  EXPECT_FALSE(fs::exists(folder + "/x.eep"));
}

// A board or a peer that answers with control sequences (here: set the terminal's title, clear
// the screen) must not have the terminal obey them: they reach it as \xNN.
TEST_F(BoardCommandsTest, TextFromTheBoardReachesTheTerminalEscaped) {
  emulator.setVersionLine("VERSI\x1B]0;pw\x07\x1B[2J\\\xE4");
  const std::string refusal =
      "AVR returns 'VERSI\\x1B]0;pw\\x07\\x1B[2J\\x5C\\xE4': This Repeater-Version is not "
      "supported in the moment\n";
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"version"}, {"reset"}, {"ptt", "off"}, {"show"}, {"send", fixture("site-b.eep")}}) {
    SCOPED_TRACE(arguments[0]);
    const CliRun run = cli(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, refusal);
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
  }

  // A call sign of "A", ESC, "[2J" in the board's EEPROM, shown and compared.
  emulator.setVersionLine("VERSION 2.3.1");
  std::array<uint8_t, 256> eeprom = emulator.eeprom();
  const uint8_t callSign[] = {'A', 0x1B, '[', '2', 'J', 0};
  std::copy(std::begin(callSign), std::end(callSign), eeprom.begin() + 0x20);
  emulator.setEeprom(eeprom);
  const CliRun shown = cli({"show"});
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_NE(shown.out.find("Morsekennung                             A\\x1B[2J\n"),
            std::string::npos)
      << shown.out;
  const CliRun compared = cli({"diff", fixture("site-a.eep")});
  EXPECT_EQ(compared.exitCode, 1);
  EXPECT_NE(compared.out.find("A\\x1B[2J -> DB0XYZ"), std::string::npos) << compared.out;
  for (const CliRun& run : {shown, compared}) {
    EXPECT_EQ(run.out.find('\x1B'), std::string::npos);
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
  }
}

// The window keeps its StatusLine when a command's version query gets no reply; the command line
// still says why it failed.
TEST_F(BoardCommandsTest, ASilentBoardExitsOneWithTheVersionError) {
  EmulatorFaults silent;
  silent.silent = true;
  emulator.setFaults(silent);
  for (const char* command : {"reset", "version"}) {
    const CliRun run = cli({command});
    EXPECT_EQ(run.exitCode, 1) << command;
    EXPECT_EQ(run.err, "Error getting Version-ID from AVR! Is the AVR connected?\n") << command;
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(BoardCommandsTest, APortThatDoesNotOpenExitsOneWithTheWindowsLine) {
  for (const char* command : {"version", "reset", "show", "receive"}) {
    std::vector<std::string> arguments{command, "--port", "/nonexistent/quorvane-tty"};
    if (std::string(command) == "receive")
      arguments.insert(arguments.end(), {"-o", folder + "/x.eep"});
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 1) << command;
    EXPECT_EQ(
        run.err,
        "Error opening /nonexistent/quorvane-tty: no such device! Is the adapter plugged in?\n")
        << command;
    EXPECT_EQ(run.out, "");
  }
}

// Outside Windows a COM name beyond COM4, or not in capitals, would be taken for a file of that
// name and fail as a missing adapter; every option that takes a port refuses it as usage.
TEST_F(BoardCommandsTest, AComNameThatIsNoneOfTheFourIsAUsageError) {
  const std::vector<std::vector<std::string>> cases = {
      {"version", "--port", "COM5"},
      {"receive", "--port", "com1", "-o", folder + "/x.eep"},
      {"show", "--port", "COM0"},
      {"diff", folder + "/x.eep", "--port", "COM12"},
      {"history", "diff", "1", "--port", "cOm2"},
      {"history", "restore", "1", "--port", "COM9"},
  };
  for (const auto& arguments : cases) {
    const std::string& name = arguments[arguments[0] == "receive" ? 2 : arguments.size() - 1];
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 2) << name;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
              "--port: " + name +
                  " is not a port: COM1 to COM4 as the window maps them, a device path, or "
                  "rfc2217:// or tcp://host:port\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(folder + "/x.eep"));
}

// A port name longer than the program holds is refused whole as usage, before anything opens:
// its first 271 bytes lead to the board, which a cut name would reach. Likewise the device in
// $QUORVANE_COM1, also behind the default port.
TEST_F(BoardCommandsTest, APortNameTooLongToHoldIsAUsageErrorNeverCut) {
  const std::string cut = folder + "/" + std::string(271 - folder.size() - 1, 'p');
  ASSERT_EQ(symlink(port.c_str(), cut.c_str()), 0);
  const std::string name = cut + std::string(29, 'q');
  ASSERT_EQ(name.size(), 300u);
  const std::string limit = " is 300 bytes long; a port name has at most 271 bytes\n";
  const struct Case {
    std::vector<std::string> arguments;
    const char* variable;  // QUORVANE_COM1's value, or nullptr for none
    std::string firstLine;
  } cases[] = {
      {{"version", "--port", name}, nullptr, "--port: the port name" + limit},
      {{"receive", "--port", name, "-o", folder + "/x.eep"},
       nullptr,
       "--port: the port name" + limit},
      {{"show", "--port", name}, nullptr, "--port: the port name" + limit},
      {{"reset"}, name.c_str(), "--port: $QUORVANE_COM1" + limit},
      {{"version", "--port", "COM1"}, name.c_str(), "--port: $QUORVANE_COM1" + limit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + (c.variable ? " with the variable" : ""));
    if (c.variable) setenv("QUORVANE_COM1", c.variable, 1);
    const CliRun run = runCli(c.arguments);
    unsetenv("QUORVANE_COM1");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.firstLine);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(emulator.commandLog().empty());
  EXPECT_FALSE(fs::exists(folder + "/x.eep"));
  // The name that fits reaches the board.
  EXPECT_EQ(runCli({"version", "--port", cut}).exitCode, 0);
}

// The COM lines of ports when COM1 stands for com1 and $QUORVANE_COM2 names com2.
std::string comLines(const std::string& com1, const std::string& com2) {
  return "COM1  " + com1 + "\nCOM2  " + com2 +
         "  ($QUORVANE_COM2)\nCOM3  (no device)\nCOM4  (no device)\n";
}

TEST_F(BoardCommandsTest, PortsListsTheDevicesFoundAndWhatEachComPortStandsFor) {
  // An FTDI adapter with its tty, and a CH340 that brltty's rule took; the phantom UARTs.
  FakeDeviceTree machine;
  machine.adapterAndPhantomUarts();
  machine.usbDevice("1-1", "0403", "6001", "A50285BI", "ftdi_sio", "ttyUSB0");
  machine.usbDevice("1-2", "1a86", "7523", "", "usbfs");
  machine.file("usr/lib/udev/rules.d/90-brltty-usb-generic.rules",
               "ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"brltty_usb_run\"\n");
  FakeDeviceTree other;  // another system: no sysfs at all
  FakeDeviceTree bare;   // a USB bus with nothing on it
  bare.file("sys/bus/usb/devices/.keep", "");
  const std::string root = machine.root;
  struct Case {
    const char* name;
    const std::string& root;
    std::string out;
  } cases[] = {
      {"adapters", machine.root,
       "Serial devices found:\n"
       "  " +
           root + "/dev/ttyUSB0\n" + comLines(root + "/dev/ttyUSB0", port) +
           "USB serial bridges:\n"
           "  FT232R  0403:6001  serial A50285BI  " +
           root +
           "/dev/ttyUSB0\n"
           "  CH340  1a86:7523  no serial number  no tty: brltty (the braille display driver) has "
           "taken it\n"},
      {"no sysfs", other.root, "Serial devices found: none\n" + comLines("(no device)", port)},
      {"nothing on the bus", bare.root,
       "Serial devices found: none\n" + comLines("(no device)", port) +
           "USB serial bridges: none\n"},
  };
  ASSERT_EQ(std::getenv("QUORVANE_COM2"), nullptr);
  setenv("QUORVANE_COM2", port.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("QUORVANE_DEVICE_ROOT", c.root.c_str(), 1);
    const CliRun run = runCli({"ports"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
  unsetenv("QUORVANE_DEVICE_ROOT");

  // What ports says COM2 stands for is where the jobs go.
  const CliRun version = runCli({"version", "--port", "COM2"});
  unsetenv("QUORVANE_COM2");
  EXPECT_EQ(version.out, "VERSION 2.3.1\n");
}

// The program's own port search, moved to a machine whose only adapter brltty took.
TEST_F(BoardCommandsTest, ComOneOverATakenAdapterSaysWhoTookIt) {
  FakeDeviceTree machine;
  machine.usbDevice("3-8.3", "1a86", "7523", "", "");
  machine.process(812, "brltty");
  ASSERT_EQ(std::getenv("QUORVANE_COM1"), nullptr);
  setenv("QUORVANE_DEVICE_ROOT", machine.root.c_str(), 1);
  const CliRun run = runCli({"version", "--port", "COM1"});
  unsetenv("QUORVANE_DEVICE_ROOT");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(
      run.err,
      "Error opening COM1 (no device): a CH340 adapter is plugged in, but brltty (the braille "
      "display driver) has taken it! See the README\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(BoardCommandsTest, ReceiveSavesTheBoardAndShowAndDiffReadItToo) {
  const std::string saved = folder + "/backup.eep";
  const CliRun run = cli({"receive", "-o", saved});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Receiving from AVR successful!\n");
  EXPECT_EQ(fileText(saved), fileText(fixture("site-a.eep")));  // the emulator's realistic board

  const CliRun shown = cli({"show"});
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.out, fileText(fixture("site-a.show.txt")));

  const CliRun diff = runCli({"diff", "--port", port, fixture("site-b.eep")});
  EXPECT_EQ(diff.exitCode, 1);
  // Bytes 1-2, 18 (bit 2), 23 (bit 4) and 35-37 differ.
  EXPECT_EQ(diff.out,
            "Timeout (1/10 s)                         1800 -> 1200 (1/10) s\n"
            "Aktivpegel PTT                           High -> Low\n"
            "Feature Control CW                       off -> on\n"
            "Morsekennung                             DB0XYZ -> DB0ABC\n");
  EXPECT_EQ(runCli({"diff", fixture("site-a.eep"), "--port", port}).exitCode, 0);
}

// Told once: the file writer's own line is a diagnostic.
TEST_F(BoardCommandsTest, ReceiveToAPathThatCannotBeWrittenExitsThreeWithOneLine) {
  const CliRun run = cli({"receive", "-o", folder + "/no/such/folder/backup.eep"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "Error on save of file: " + folder + "/no/such/folder/backup.eep\n");
}

TEST_F(BoardCommandsTest, SendAfterABoardChangeWritesExactlyTheChangedBytes) {
  // Someone changed the board since the backup: the time until announcement and one letter of
  // the call sign. The backup's file marks every byte; only these two may go over the line.
  std::array<uint8_t, 256> board = emulator.eeprom();
  board[0x09] = 99;
  board[0x21] = 'Q';
  emulator.setEeprom(board);
  emulator.clearLog();

  const CliRun run = cli({"send", fixture("site-a.eep")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Sending to AVR successful!\nReset executed\nBytes written: 2\n");
  const std::vector<std::string> log = emulator.commandLog();
  EXPECT_EQ(writesIn(log), (std::vector<std::string>{"!09=14", "!21=42"}));
  EXPECT_EQ(log.back(), "RESET");
  EXPECT_EQ(blockOf(emulator.eeprom()), SiteA);

  // Once the board holds the file, a send writes nothing but still resets, as the window does.
  emulator.clearLog();
  const CliRun again = cli({"send", fixture("site-a.eep")});
  EXPECT_EQ(again.out, "Sending to AVR successful!\nReset executed\nBytes written: 0\n");
  EXPECT_EQ(writesIn(emulator.commandLog()), std::vector<std::string>{});
}

TEST_F(BoardCommandsTest, SendAllVerifyWritesEveryByteAndReadsEveryByteBack) {
  emulator.clearLog();
  const CliRun run = cli({"send", "--all", "--verify", fixture("site-b.eep")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "Sending to AVR successful!\nReset executed\n"
            "Verify successful: the board holds every byte of the file\n");
  const std::vector<std::string> log = emulator.commandLog();
  EXPECT_EQ(writesIn(log).size(), 52u);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l[0] == '?'; }),
            52);  // --all reads nothing before it writes; the verify reads all
  EXPECT_EQ(blockOf(emulator.eeprom()), SiteB);
}

TEST_F(BoardCommandsTest, SendAllOfAPartialFileKeepsTheBoardsOtherBytes) {
  // The file holds bytes 0x00 to 0x0F only, byte 9 changed; the rest must not become 0, nor be
  // written at all.
  const std::array<uint8_t, 256> before = emulator.eeprom();
  const CliRun run = cli({"send", "--all", "--verify", fixture("first-record.eep")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::array<uint8_t, 256> expected = before;
  expected[9] = 0x63;
  EXPECT_EQ(blockOf(emulator.eeprom()), blockOf(expected));
  // The file's 16 bytes are written, whether they differ or not, and no other.
  const std::vector<std::string> writes = writesIn(emulator.commandLog());
  ASSERT_EQ(writes.size(), 16u);
  EXPECT_EQ(writes.front().substr(0, 4), "!00=");
  EXPECT_EQ(writes.back().substr(0, 4), "!0F=");
  EXPECT_NE(run.out.find("Bytes written: 16\n"), std::string::npos) << run.out;
}

TEST_F(BoardCommandsTest, VerifyFailsAtTheFirstByteTheBoardDidNotKeep) {
  // A board that confirms every write but keeps byte 0x07 as it was.
  PtyController pty;
  ASSERT_TRUE(pty.ready());
  const std::vector<uint8_t>& file = SiteA;
  std::vector<ScriptedController::Reply> replies{"VERSION 2.3.1\r\n"};
  for (int i = 0; i < ImageSize; ++i) replies.emplace_back("OK\r\n");
  replies.insert(replies.end(), {"VERSION 2.3.1\r\n", "OK\r\n", "VERSION 2.3.1\r\n"});
  for (int i = 0; i < ImageSize; ++i) {
    char reply[16];
    std::snprintf(reply, sizeof reply, "?%02X=%02X\r\n", i, i == 7 ? file[i] ^ 0x40 : file[i]);
    replies.emplace_back(reply);
  }
  ScriptedController board(pty, replies);
  const CliRun run =
      runCli({"send", "--port", pty.path, "--all", "--verify", fixture("site-a.eep")});
  board.finish();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "Sending to AVR successful!\nReset executed\n");
  EXPECT_EQ(run.err, "Verify failed at Byte 0x7!\n");
}

TEST_F(BoardCommandsTest, ABoardThatFallsSilentMidSendExitsOneWithTheFailingAddress) {
  // VERSION and 52 reads, VERSION again, two writes answered; the third write (byte 0x12, the
  // levels) meets silence. site-b differs from the board at 0x01, 0x02, 0x12, 0x17, 0x23-0x25.
  EmulatorFaults faults;
  faults.silentAfter = 1 + ImageSize + 1 + 2;
  emulator.setFaults(faults);
  emulator.clearLog();
  const CliRun run = cli({"send", fixture("site-b.eep")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Sending to AVR failed at Byte 0x12!\n");
  const std::vector<std::string> log = emulator.commandLog();
  EXPECT_EQ(writesIn(log), (std::vector<std::string>{"!01=B0", "!02=04", "!12=0B"}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "RESET"), 0);  // no reset of a half-written block
}

TEST_F(BoardCommandsTest, TheProgressBarDrawsOnATerminalOnlyAndQuietSilencesIt) {
  const std::string saved = folder + "/backup.eep";
  const std::vector<std::string> receive{"receive", "--port", port, "-o", saved};
  const CliRun terminal = runCli(receive, StandardError::Terminal);
  EXPECT_EQ(terminal.exitCode, 0);
  EXPECT_NE(terminal.err.find("/52 bytes, "), std::string::npos) << terminal.err;
  EXPECT_NE(terminal.err.find(" s left"), std::string::npos);
  EXPECT_EQ(terminal.out, "Receiving from AVR successful!\n");

  std::vector<std::string> quiet = receive;
  quiet.insert(quiet.begin(), "--quiet");
  EXPECT_EQ(runCli(quiet, StandardError::Terminal).err, "");
  EXPECT_EQ(runCli(receive, StandardError::Pipe).err, "");
}

}  // namespace
