// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli fleet against several emulators at once, each board read by a child process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/EepromImage.h"
#include "tests/cli/CliProcess.h"
#include "tests/cli/SshServer.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

namespace fs = std::filesystem;

// The emulator's board with two parameters changed: timeout 1800 to 1200 (bytes 1 and 2, little
// endian 0x04B0), the time until announcement 20 to 30 (byte 9).
std::array<uint8_t, 256> changedBoard() {
  std::array<uint8_t, 256> eeprom = EmulatorConfig::realisticEeprom();
  // The remaining bytes stay as the emulator's own, so against expected.eep exactly two parameters
  // differ, although three bytes do: the timeout takes two of them.
  eeprom[1] = 0xB0;
  eeprom[2] = 0x04;
  eeprom[9] = 0x1E;
  return eeprom;
}

// A line of the report with each run of blanks as one (past its indent), its time as "T s".
std::string normalisedLine(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    // A blank is dropped only when the character before it was a blank too, the output already
    // ends with one, and something other than blanks has been copied. That keeps the two-blank
    // indent of "  Timeout" while padding between columns shrinks to one blank.
    if (line[i] == ' ' && i > 0 && line[i - 1] == ' ' && !out.empty() && out.back() == ' ' &&
        out.find_first_not_of(' ') != std::string::npos)
      continue;
    out.push_back(line[i]);
  }
  // "1.46 s" at the end: digits, a point, two digits.
  const size_t blank = out.size() > 2 ? out.rfind(' ', out.size() - 3) : std::string::npos;
  // The backward search starts just before the closing " s", so it finds the blank in front of the
  // number and not the one in front of the "s". For "x 1.46 s" the size is 8, the search starts at
  // index 5, the blank is at 1 and the time becomes characters 2 to 5, "1.46".
  if (blank == std::string::npos || !out.ends_with(" s")) return out;
  const std::string time = out.substr(blank + 1, out.size() - blank - 3);
  const size_t point = time.find('.');
  // Two digits must follow the point, which keeps lines about parameters as they are: "1800 ->
  // 1200 (1/10) s" also ends with " s", but its last word "(1/10)" has no point.
  const bool digits = point != std::string::npos && point > 0 && time.size() == point + 3 &&
                      time.find_first_not_of("0123456789.") == std::string::npos;
  return digits ? out.substr(0, blank + 1) + "T s" : out;
}

// Works line by line on text that ends in a newline. A last line without one is dropped, so a
// report that lacks its final newline fails the comparison with the expected text.
std::string normalised(const std::string& report) {
  std::string out;
  for (size_t at = 0, end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
    out += normalisedLine(report.substr(at, end - at)) + "\n";
  return out;
}

// Only reads: the version query and "?AA".
bool onlyReads(const std::vector<std::string>& commands) {
  // A write to the board begins with "!" in the emulator's log, so a single one makes this false.
  // An empty log passes: the function tells that nothing was written, not that something was read.
  return std::all_of(commands.begin(), commands.end(), [](const std::string& command) {
    return command == "VERSION" || (command.size() == 3 && command[0] == '?');
  });
}

// The build passes in the path of the program under test. Its folder stands first in the PATH of
// the via command, so this build is found before any copy installed in /usr/bin.
std::string cliFolder() {
  return fs::path(QUORVANE_CLI_PATH).parent_path().string();
}

// A via command that runs this build's quorvane-cli, keeping no history of its own: every
// record then comes from the fleet command's own.
std::string localVia() {
  return "env QUORVANE_HISTORY=off PATH=" + cliFolder() + ":/usr/bin:/bin";
}

// Gives each test two running emulators, a temporary folder with a board history of its own, and
// the file the boards are compared with. The environment set here is inherited by the programs
// that the tests start, which is how they find that history.
class FleetCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be an array that can be changed
    // and not a pointer to a literal.
    char pattern[] = "/tmp/quorvane-fleet-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    history = folder + "/history";
    // TearDown leaves this variable at "off" for the whole process. Without removing it, a test
    // that follows another would find no records.
    unsetenv("QUORVANE_HISTORY");
    setenv("QUORVANE_HISTORY_DIR", history.c_str(), 1);
    fs::copy_file(fixture("site-a.eep"), folder + "/expected.eep");
    missing = folder + "/no-such-port";
    ASSERT_TRUE(hill.start());
    ASSERT_TRUE(valley.start());
    // Only valley is changed. hill keeps the emulator's default board, which equals expected.eep,
    // so one board reports "ok" and the other "differs".
    valley.setEeprom(changedBoard());
  }
  // The history is turned off before its folder variable goes, so a program started later in this
  // process keeps no records in some other place.
  void TearDown() override {
    setenv("QUORVANE_HISTORY", "off", 1);
    unsetenv("QUORVANE_HISTORY_DIR");
    fs::remove_all(folder);
  }

  // Each call replaces the same fleet.toml, so a test can hold only one fleet at a time. The
  // stream is a temporary that closes at the end of its statement, which puts the text on disk
  // before the path is returned. Relative names such as expected.eep are looked up in this folder.
  std::string writeFleet(const std::string& text) {
    const std::string path = folder + "/fleet.toml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string board(const std::string& name, const std::string& port,
                           const std::string& more = "expect = \"expected.eep\"\n") {
    return "[[board]]\nname = \"" + name + "\"\nport = \"" + port + "\"\n" + more + "\n";
  }
  // Searches below the history folder because records lie in a subfolder per board. Before the
  // first record there may be no folder, which counts as no records. The order is that of the
  // directory and says nothing about age or board.
  std::vector<std::string> historyRecords() const {
    std::vector<std::string> records;
    if (!fs::exists(history)) return records;
    for (const auto& entry : fs::recursive_directory_iterator(history)) {
      if (entry.path().extension() == ".eep") records.push_back(entry.path().string());
    }
    return records;
  }

  ControllerEmulator hill;
  ControllerEmulator valley;
  std::string folder;
  std::string history;
  std::string missing;
};

// Runs the check three times with fewer problems each time: exit code 2 while a board is
// unreachable, 1 when the worst is a difference, 0 when the boards match their file.
TEST_F(FleetCommandsTest, CheckTellsEachBoardsStateAndTheParametersThatDiffer) {
  // The device paths are new in each run, so the expected text is put together here. The blocks
  // stand in the order of the fleet file.
  const std::string hillLine = "hill " + hill.devicePath() + " ok VERSION 2.3.1 T s\n";
  const std::string valleyLines = "valley " + valley.devicePath() +
                                  " differs VERSION 2.3.1 T s\n"
                                  "  Timeout (1/10 s) 1800 -> 1200 (1/10) s\n"
                                  "  Zeit bis Ansage (1/10 s) 20 -> 30 (1/10) s\n";
  const std::string goneLines = "gone " + missing + " unreachable - T s\n  Error opening " +
                                missing + ": no such device! Is the adapter plugged in?\n";

  const std::string all = board("hill", hill.devicePath()) + board("valley", valley.devicePath()) +
                          board("gone", missing);
  CliRun run = runCli({"fleet", "check", writeFleet(all)});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(normalised(run.out), hillLine + valleyLines + goneLines);
  // An unreachable board is a result of the check and is reported on standard output, so standard
  // error stays empty even with exit code 2.
  EXPECT_EQ(run.err, "");
  // Each read kept: the two boards share a call sign, and differ.
  EXPECT_EQ(historyRecords().size(), 2u);
  EXPECT_TRUE(onlyReads(hill.commandLog()));
  EXPECT_TRUE(onlyReads(valley.commandLog()));

  run =
      runCli({"fleet", "check",
              writeFleet(board("hill", hill.devicePath()) + board("valley", valley.devicePath()))});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(normalised(run.out), hillLine + valleyLines);

  // valley now holds the expected bytes too. This run also uses -j 1, which reads the boards one
  // after another and must give the same form of report.
  valley.setEeprom(EmulatorConfig::realisticEeprom());
  run =
      runCli({"fleet", "check", "-j", "1",
              writeFleet(board("hill", hill.devicePath()) + board("valley", valley.devicePath()))});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(normalised(run.out),
            hillLine + "valley " + valley.devicePath() + " ok VERSION 2.3.1 T s\n");
}

TEST_F(FleetCommandsTest, CheckJsonGivesOneObjectPerBoardWithTheSameKeys) {
  // Makes hill a board whose version is refused. With valley differing and the third port absent,
  // the one report covers three states.
  hill.setVersionLine("VERSION 9.9.9");
  const CliRun run =
      runCli({"fleet", "check", "--json",
              writeFleet(board("hill", hill.devicePath(), "") +
                         board("valley", valley.devicePath()) + board("gone", missing))});
  EXPECT_EQ(run.exitCode, 2);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(run.out.substr(at, end - at));
  // An opening bracket, one line for each of the three boards, and a closing bracket. The loops
  // below rely on this count when they index the lines.
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines.front(), "[");
  EXPECT_EQ(lines.back(), "]");
  // Every object has every key, in the same order.
  const char* const keys[] = {"  {\"name\": ",  ", \"port\": ",    ", \"via\": null, \"expect\": ",
                              ", \"state\": ",  ", \"version\": ", ", \"seconds\": ",
                              ", \"record\": ", ", \"message\": ", ", \"differences\": ["};
  for (size_t i = 1; i < 4; ++i) {
    // The search for each key starts where the one before was found, so a key out of order counts
    // as missing. After a miss the position stays, and the remaining keys are still checked.
    size_t at = 0;
    for (const char* key : keys) {
      const size_t found = lines[i].find(key, at);
      EXPECT_NE(found, std::string::npos) << key << " in " << lines[i];
      at = found == std::string::npos ? at : found;
    }
    // Objects 1 and 2 end with "}," and the third with "}" alone, since JSON allows no comma after
    // the last element.
    EXPECT_EQ(lines[i].substr(lines[i].size() - (i < 3 ? 2 : 1)), i < 3 ? "}," : "}");
  }
  // A refused board still tells the version it answered with, while the unreachable one below has
  // null there because no reply came.
  EXPECT_NE(lines[1].find("\"expect\": null, \"state\": \"refused\", \"version\": "
                          "\"VERSION 9.9.9\""),
            std::string::npos);
  EXPECT_NE(lines[1].find("\"message\": \"AVR returns 'VERSION 9.9.9': This Repeater-Version "
                          "is not supported in the moment\", \"differences\": []},"),
            std::string::npos);
  EXPECT_NE(lines[2].find("\"state\": \"differs\", \"version\": \"VERSION 2.3.1\""),
            std::string::npos);
  EXPECT_NE(lines[2].find("\"differences\": [{\"key\": \"timeout\", \"label\": \"Timeout (1/10 "
                          "s)\", \"expected\": \"1800\", \"found\": \"1200\", \"unit\": \"(1/10) "
                          "s\"}, {\"key\": \"time_until_announcement\""),
            std::string::npos);
  EXPECT_NE(lines[3].find("\"state\": \"unreachable\", \"version\": null"), std::string::npos);
  EXPECT_EQ(lines[3].back(), '}');
}

TEST_F(FleetCommandsTest, ABadFleetFileIsRefusedWithItsLineAndKeyBeforeAnyBoardIsRead) {
  const std::string hillPort = hill.devicePath();
  const std::string link = folder + "/hill-link";
  fs::create_symlink(hillPort, link);
  // text is the whole fleet file; error is the beginning of the message after the folder, so it
  // starts with the file name and the line at fault.
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {board("a", hillPort) + "[[board]]\nname = \"b\nport = \"x\"\n", "fleet.toml:7: "},
      {board("a", hillPort) + "[[board]]\nname = \"b\"\n",
       "fleet.toml:6: board without key \"port\""},
      {"[[board]]\nname = \"a\"\nprot = \"" + hillPort + "\"\n",
       "fleet.toml:3: unknown key \"prot\""},
      {"[[board]]\nname = \"a\"\nport = 5\n", "fleet.toml:3: key \"port\" takes a string"},
      {"[[board]]\nname = \"a\"\nport = \"COM5\"\n", "fleet.toml:3: key \"port\": COM5 is not"},
      {"[[board]]\nname = \"a\"\nport = \"" + hillPort + "\"\nexpect = \"nowhere.eep\"\n",
       "fleet.toml:4: key \"expect\": Error on open of file: " + folder + "/nowhere.eep"},
      {"[[board]]\nname = \"a\"\nport = \"" + hillPort + "\"\nvia = \"  \"\n",
       "fleet.toml:4: key \"via\" is empty"},
      {"[[board]]\nname = \"a\"\nport = \"/dev/ttyUSB0; reboot\"\nvia = \"ssh pi@hill\"\n",
       "fleet.toml:3: key \"port\": with via, a port holds only letters"},
      {"ports = 3\n", "fleet.toml:1: unknown key \"ports\""},
      {"", "fleet.toml:1: no [[board]] table"},
      {board("a", hillPort) + board("b", hillPort),
       "fleet.toml:6: board \"b\" has the same port as the board of line 1"},
      // The same device by a link to it.
      {board("a", hillPort) + board("b", link),
       "fleet.toml:6: board \"b\" has the same port as the board of line 1"},
      {"[[board]]\nname = \"a\\u001B[2J\"\nport = \"" + hillPort + "\"\n",
       "fleet.toml:2: key \"name\" holds a control character"},
      {board("a", hillPort) + board("a", valley.devicePath()),
       "fleet.toml:6: board \"a\" has the same name as the board of line 1"},
  };
  for (const Case& c : cases) {
    const std::string path = writeFleet(c.text);
    for (const char* job : {"check", "backup"}) {
      const CliRun run = runCli({"fleet", job, path});
      EXPECT_EQ(run.exitCode, 3) << c.text;
      EXPECT_EQ(run.out, "") << c.text;
      // rfind with position 0 can match only at the start, so this is a comparison of the
      // beginning. What follows it in the message is left open.
      EXPECT_EQ(run.err.rfind(folder + "/" + c.error, 0), 0u) << run.err;
    }
  }
  const CliRun absent = runCli({"fleet", "check", folder + "/absent.toml"});
  EXPECT_EQ(absent.exitCode, 3);
  EXPECT_EQ(absent.err, "Error on open of file: " + folder + "/absent.toml\n");
  // hill is named in most of the files above, yet has received no command: a file is checked to
  // its end before the first board is opened. This must stay ahead of any run that may read hill.
  EXPECT_TRUE(hill.commandLog().empty());
  EXPECT_EQ(runCli({"fleet", "check", "-j", "0", writeFleet(board("a", hillPort))}).exitCode, 2);
}

TEST_F(FleetCommandsTest, BackupKeepsEveryReadAndTellsWhereItWent) {
  const CliRun run =
      runCli({"fleet", "backup",
              writeFleet(board("hill", hill.devicePath()) + board("valley", valley.devicePath()) +
                         board("gone", missing))});
  EXPECT_EQ(run.exitCode, 2);
  const std::vector<std::string> records = historyRecords();
  ASSERT_EQ(records.size(), 2u);
  // The directory gives the two records in no fixed order, so hill's is recognised by its content.
  // If neither matched, the second would be taken and the comparison below would fail.
  const std::string hillRecord =
      fileText(records[0]) == fileText(fixture("site-a.eep")) ? records[0] : records[1];
  const std::string valleyRecord = hillRecord == records[0] ? records[1] : records[0];
  EXPECT_EQ(fileText(hillRecord), fileText(fixture("site-a.eep")));
  EXPECT_EQ(normalised(run.out), "hill " + hill.devicePath() + " kept " + hillRecord + "\n" +
                                     "valley " + valley.devicePath() + " kept " + valleyRecord +
                                     "\ngone " + missing + " unreachable Error opening " + missing +
                                     ": no such device! Is the adapter plugged in?\n");

  // Here the read itself works but leaves no record, and backup reports that as exit code 1
  // instead of success.
  setenv("QUORVANE_HISTORY", "off", 1);
  const CliRun off = runCli({"fleet", "backup", writeFleet(board("hill", hill.devicePath()))});
  EXPECT_EQ(off.exitCode, 1);
  EXPECT_EQ(normalised(off.out), "hill " + hill.devicePath() +
                                     " not kept the board history holds no record of this read\n");
}

TEST_F(FleetCommandsTest, ViaRunsTheSitesReceiveAndKeepsTheReadHere) {
  hill.setVersionLine("VERSION 9.9.9");
  const std::string via = "via = \"" + localVia() + "\"\n";
  // Two boards go through a working command, one of them to be refused. "false" starts and fails,
  // and the last program does not exist, so the failure of a command is told apart from the
  // failure to start one.
  const std::string fleet =
      board("valley", valley.devicePath(), via + "expect = \"expected.eep\"\n") +
      board("hill", hill.devicePath(), via) + board("nowhere", "/dev/x", "via = \"false\"\n") +
      board("nothing", "/dev/y", "via = \"" + folder + "/no-such-program\"\n");
  const CliRun run = runCli({"fleet", "check", writeFleet(fleet)});
  EXPECT_EQ(run.exitCode, 2);
  // The site's receive gives the file alone, without the version reply.
  EXPECT_EQ(normalised(run.out),
            "valley " + valley.devicePath() +
                " differs - T s\n"
                "  Timeout (1/10 s) 1800 -> 1200 (1/10) s\n"
                "  Zeit bis Ansage (1/10 s) 20 -> 30 (1/10) s\n"
                "hill " +
                hill.devicePath() +
                " refused VERSION 9.9.9 T s\n"
                "  AVR returns 'VERSION 9.9.9': This Repeater-Version is not supported in the "
                "moment\n"
                "nowhere /dev/x unreachable - T s\n  false ended with exit code 1\n"
                "nothing /dev/y unreachable - T s\n  " +
                folder + "/no-such-program: No such file or directory\n");
  EXPECT_EQ(run.err, "");
  // The site kept nothing; this machine's history holds valley's read.
  const std::vector<std::string> records = historyRecords();
  // hill was refused and the last two gave no file, so only valley's read is left to keep.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(fileText(records[0]).size(), fileText(fixture("site-a.eep")).size());
  EXPECT_NE(fileText(records[0]), fileText(fixture("site-a.eep")));
  EXPECT_TRUE(onlyReads(valley.commandLog()));

  // The same command as an array of words.
  const std::string words =
      "via = [\"env\", \"QUORVANE_HISTORY=off\", \"PATH=" + cliFolder() + ":/usr/bin:/bin\"]\n";
  const CliRun backup =
      runCli({"fleet", "backup", writeFleet(board("valley", valley.devicePath(), words))});
  // The check above already kept these bytes. The backup counts as kept and names that same
  // record, since an identical read adds no second file.
  EXPECT_EQ(backup.exitCode, 0);
  EXPECT_EQ(normalised(backup.out), "valley " + valley.devicePath() + " kept " + records[0] + "\n");
}

TEST_F(FleetCommandsTest, ABoardThatTakesLongHoldsUpNoOther) {
  // The first board's site waits until the second board's read is in the history (at most
  // 20 s), then ends: exit code 7 when it saw that record while it was still running itself.
  const std::string wait = "for i in $(seq 400); do ls " + history +
                           "/*/*.eep > /dev/null 2>&1 && exit 7; sleep 0.05; done; exit 9";
  // As an array of words, the script reaches sh as one argument in spite of its blanks and
  // semicolons. It holds no double quote or backslash, so it can stand in a TOML string unchanged.
  const std::string slow = "via = [\"sh\", \"-c\", \"" + wait + "\"]\n";
  const std::string fleet =
      writeFleet(board("slow", "/dev/slow", slow) + board("hill", hill.devicePath(), ""));
  for (const char* jobs : {"2", "4"}) {
    // A record left by the round before would let the script end at once with 7, and the round
    // would prove nothing about boards being read side by side. Read one after another, the script
    // would run through its 400 waits and end with 9.
    fs::remove_all(history);
    const CliRun run = runCli({"fleet", "check", "-j", jobs, fleet});
    EXPECT_EQ(run.exitCode, 2);
    // hill was finished first, yet "slow" is printed first: the report follows the fleet file and
    // not the order in which boards finish.
    EXPECT_EQ(normalised(run.out),
              "slow /dev/slow unreachable - T s\n  sh ended with exit code 7\n"
              "hill " +
                  hill.devicePath() + " ok VERSION 2.3.1 T s\n")
        << "-j " << jobs;
  }
}

TEST_F(FleetCommandsTest, ViaThroughARealSshServer) {
  SshServer server(folder + "/ssh");
  // The skip leaves the test here, so a machine without a usable SSH server reports it as skipped
  // and not as failed.
  if (!server.start()) GTEST_SKIP() << "no OpenSSH server to test with: " << server.whyNot();
  // The client's command comes first and the env command after it, so the environment is set on
  // the far side of the connection, where the history is off. The one record found below therefore
  // comes from the fleet command.
  const std::string via = "via = \"" + server.clientCommand() + " " + localVia() + "\"\n";
  const CliRun run = runCli({"fleet", "check",
                             writeFleet(board("hill", hill.devicePath(),
                                              via + "expect = "
                                                    "\"expected.eep\"\n"))});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(normalised(run.out), "hill " + hill.devicePath() + " ok - T s\n");
  ASSERT_EQ(historyRecords().size(), 1u);
  EXPECT_EQ(fileText(historyRecords()[0]), fileText(fixture("site-a.eep")));
}

}  // namespace
