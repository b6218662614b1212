// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli fleet against several emulators at once, each board read by a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "image/EepromImage.h"
#include "tests/cli/CliProcess.h"
#include "tests/cli/SshServer.h"
#include "tools/emulator/ControllerEmulator.h"

// ThreadSanitizer runs the program about ten times slower: a bound on time grows with it.
#if defined(__SANITIZE_THREAD__)
constexpr double SanitizerSlowdown = 10;
#else
// Without ThreadSanitizer a bound keeps its plain value: the one second allowed for the large
// fleet file stays 1.0 s here and becomes 10 s in the other branch.
constexpr double SanitizerSlowdown = 1;
#endif

namespace {

namespace fs = std::filesystem;

// The emulator's board with two parameters changed: timeout 1800 to 1200 (bytes 1 and 2, little
// endian 0x04B0), the time until announcement 20 to 30 (byte 9).
std::array<uint8_t, 256> changedBoard() {
  // The emulator's realistic EEPROM reads back as site-a.eep, so the changes below are the whole
  // difference between this board and expected.eep.
  std::array<uint8_t, 256> eeprom = EmulatorConfig::realisticEeprom();
  eeprom[1] = 0xB0;
  eeprom[2] = 0x04;
  eeprom[9] = 0x1E;
  return eeprom;
}

// A line of the report with each run of blanks as one (past its indent), its time as "T s".
std::string normalisedLine(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    // A blank is dropped when it follows another blank and the line already has some other
    // character; the indent in front therefore stays. "  Timeout    1800" becomes "  Timeout
    // 1800". Reports can then be compared without knowing their column widths, which depend on the
    // length of device paths.
    if (line[i] == ' ' && i > 0 && line[i - 1] == ' ' && !out.empty() && out.back() == ' ' &&
        out.find_first_not_of(' ') != std::string::npos)
      continue;
    out.push_back(line[i]);
  }
  // "1.46 s" at the end: digits, a point, two digits.
  const size_t blank = out.size() > 2 ? out.rfind(' ', out.size() - 3) : std::string::npos;
  // The search for the blank before the number starts left of the final " s". In "ok 1.46 s", nine
  // characters long, it starts at index 6 and finds the blank at index 2.
  if (blank == std::string::npos || !out.ends_with(" s")) return out;
  // For "ok 1.46 s" this takes 9 - 2 - 3 = 4 characters from index 3: "1.46".
  const std::string time = out.substr(blank + 1, out.size() - blank - 3);
  // Exactly two digits must follow the point. "1.46" has its point at 1 and a length of 4 = 1 + 3,
  // so it is a time. "0.5" is too short, so "no answer in 0.5 s" keeps its number, and the unit
  // "(1/10) s" has no point at all.
  const size_t point = time.find('.');
  const bool digits = point != std::string::npos && point > 0 && time.size() == point + 3 &&
                      time.find_first_not_of("0123456789.") == std::string::npos;
  return digits ? out.substr(0, blank + 1) + "T s" : out;
}

std::string normalised(const std::string& report) {
  std::string out;
  // Works on lines that end in a line break; text after the last one is dropped, so a report cut
  // off in its last line does not compare equal.
  for (size_t at = 0, end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
    out += normalisedLine(report.substr(at, end - at)) + "\n";
  return out;
}

// Only reads: the version query and "?AA".
bool onlyReads(const std::vector<std::string>& commands) {
  // An empty log passes as well, so this proves that nothing was written to a board but not that
  // the board was read.
  return std::all_of(commands.begin(), commands.end(), [](const std::string& command) {
    return command == "VERSION" || (command.size() == 3 && command[0] == '?');
  });
}

// The folder goes into the PATH of a via command, because the fleet command calls the site's
// program by its bare name, quorvane-cli.
std::string cliFolder() {
  return fs::path(QUORVANE_CLI_PATH).parent_path().string();
}

// A via command that runs this build's quorvane-cli, keeping no history of its own: every
// record then comes from the fleet command's own.
std::string localVia() {
  // env sets the two variables and then runs the words that the fleet command appends, so this
  // needs neither a shell nor a second machine. The system folders stay in PATH for the ordinary
  // tools.
  return "env QUORVANE_HISTORY=off PATH=" + cliFolder() + ":/usr/bin:/bin";
}

// Runs the fleet commands against three emulated boards: hill holds what expected.eep holds,
// valley differs in two parameters and odd answers with a firmware that is refused. A test writes
// fleet.toml from board() tables, runs the program on it, and then looks at the report, the
// records in the history folder and the commands each emulator logged. Paths and the history
// differ per test, so expected reports are put together from devicePath() and compared after
// normalised().
class FleetCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvane-fleet-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    history = folder + "/history";
    // Environment variables outlive a test, so a value left by the last TearDown is removed first.
    // The folder variable then sends every record into this test's own folder, where
    // historyRecords can count them.
    unsetenv("QUORVANE_HISTORY");
    setenv("QUORVANE_HISTORY_DIR", history.c_str(), 1);
    // Lies beside fleet.toml because a relative expect path is looked up in the fleet file's
    // folder.
    fs::copy_file(fixture("site-a.eep"), folder + "/expected.eep");
    missing = folder + "/no-such-port";
    // The emulators have to run before the tests ask for their device paths; a fatal check here
    // keeps a test from running against a port that is not there.
    ASSERT_TRUE(hill.start());
    ASSERT_TRUE(valley.start());
    ASSERT_TRUE(odd.start());
    valley.setEeprom(changedBoard());
    odd.setVersionLine("VERSION 9.9.9");
  }
  void TearDown() override {
    // History is switched off before the folder goes, so a later test in this process that runs
    // the program without this fixture does not write records to a removed folder or to the user's
    // own.
    setenv("QUORVANE_HISTORY", "off", 1);
    unsetenv("QUORVANE_HISTORY_DIR");
    fs::remove_all(folder);
  }

  // A shell script in the test's folder, as a site's stand-in: via = ["sh", path].
  std::string script(const std::string& name, const std::string& text) const {
    const std::string path = folder + "/" + name;
    // The stream is a temporary that is closed at the end of this statement, so the script is
    // complete on disk before its path is handed on.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Every call overwrites the same fleet.toml. A path from an earlier call then leads to the newer
  // text, so a test that needs two fleets has to finish with the first before it writes the
  // second.
  std::string writeFleet(const std::string& text) {
    const std::string path = folder + "/fleet.toml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string board(const std::string& name, const std::string& port,
                           const std::string& more = "expect = \"expected.eep\"\n") {
    return "[[board]]\nname = \"" + name + "\"\nport = \"" + port + "\"\n" + more + "\n";
  }
  std::vector<std::string> historyRecords() const {
    std::vector<std::string> records;
    // The folder appears with the first record, and iterating over a missing one would throw; no
    // folder means no records.
    if (!fs::exists(history)) return records;
    // The order of a directory walk is not specified, so callers that need to know which record
    // belongs to which board have to compare contents, as hillThenValley does.
    for (const auto& entry : fs::recursive_directory_iterator(history)) {
      if (entry.path().extension() == ".eep") records.push_back(entry.path().string());
    }
    return records;
  }

  // GoogleTest builds a new fixture object for each test, so each starts with fresh emulators and
  // empty command logs.
  ControllerEmulator hill;
  ControllerEmulator valley;
  ControllerEmulator odd;  // a firmware the program refuses
  std::string folder;
  std::string history;
  std::string missing;
};

TEST_F(FleetCommandsTest, CheckTellsEachBoardsStateAndTheParametersThatDiffer) {
  // The expected texts are in normalised form: single blanks, and "T s" for the time a read took.
  const std::string hillLine = "hill " + hill.devicePath() + " ok VERSION 2.3.1 T s\n";
  const std::string valleyLines = "valley " + valley.devicePath() +
                                  " differs VERSION 2.3.1 T s\n"
                                  "  Timeout (1/10 s) 1800 -> 1200 (1/10) s\n"
                                  "  Zeit bis Ansage (1/10 s) 20 -> 30 (1/10) s\n";
  const std::string goneLines = "gone " + missing + " unreachable - T s\n  Error opening " +
                                missing + ": no such device! Is the adapter plugged in?\n";

  const std::string all = board("hill", hill.devicePath()) + board("valley", valley.devicePath()) +
                          board("gone", missing);
  // The worst state decides: one unreachable board makes it CRITICAL and exit code 2, although
  // another is fine and a third merely differs. The first line follows the custom of monitoring
  // plugins, a summary and then counters behind a bar.
  CliRun run = runCli({"-q", "fleet", "check", writeFleet(all)});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(normalised(run.out),
            "QUORVANE CRITICAL - 1 of 3 boards unreachable: gone; 1 differ: valley | ok=1 "
            "differs=1 unreachable=1 refused=0\n" +
                hillLine + valleyLines + goneLines);
  EXPECT_EQ(run.err, "");
  // Each read kept: the two boards share a call sign, and differ.
  EXPECT_EQ(historyRecords().size(), 2u);
  // A check must not write to a board, not even to the one that differs.
  EXPECT_TRUE(onlyReads(hill.commandLog()));
  EXPECT_TRUE(onlyReads(valley.commandLog()));

  run =
      runCli({"-q", "fleet", "check",
              writeFleet(board("hill", hill.devicePath()) + board("valley", valley.devicePath()))});
  EXPECT_EQ(run.exitCode, 1);
  // Without the unreachable board the same difference is a WARNING with exit code 1, and the two
  // boards' lines stay as they were.
  EXPECT_EQ(normalised(run.out),
            "QUORVANE WARNING - 1 of 2 boards differ: valley | ok=1 differs=1 unreachable=0 "
            "refused=0\n" +
                hillLine + valleyLines);

  // With valley's bytes back to the expected ones its two detail lines disappear. This run also
  // uses a single job, which must not change the form of the report.
  valley.setEeprom(EmulatorConfig::realisticEeprom());
  run =
      runCli({"-q", "fleet", "check", "-j", "1",
              writeFleet(board("hill", hill.devicePath()) + board("valley", valley.devicePath()))});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(normalised(run.out),
            "QUORVANE OK - 2 of 2 boards ok | ok=2 differs=0 unreachable=0 refused=0\n" + hillLine +
                "valley " + valley.devicePath() + " ok VERSION 2.3.1 T s\n");
}

TEST_F(FleetCommandsTest, CheckJsonGivesOneObjectPerBoardWithTheSameKeys) {
  // With hill refused, the three boards cover three states in one output: refused, differs and
  // unreachable.
  hill.setVersionLine("VERSION 9.9.9");
  const CliRun run =
      runCli({"-q", "fleet", "check", "--json",
              writeFleet(board("hill", hill.devicePath(), "") +
                         board("valley", valley.devicePath()) + board("gone", missing))});
  EXPECT_EQ(run.exitCode, 2);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(run.out.substr(at, end - at));
  // An opening bracket, three objects and a closing bracket, each on its own line. Fatal, because
  // the lines are indexed below.
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines.front(), "[");
  EXPECT_EQ(lines.back(), "]");
  // Every object has every key, in the same order.
  const char* const keys[] = {
      "  {\"name\": ",     ", \"port\": ",        ", \"via\": null, \"expect\": ",
      ", \"state\": ",     ", \"version\": ",     ", \"read_at\": \"",
      ", \"seconds\": ",   ", \"record\": ",      ", \"message\": ",
      ", \"call_sign\": ", ", \"differences\": ["};
  for (size_t i = 1; i < 4; ++i) {
    size_t at = 0;
    for (const char* key : keys) {
      // Each search starts where the key before was found, so a key that is present but too early
      // in the line counts as missing. After a miss the position stays, so the remaining keys are
      // still checked.
      const size_t found = lines[i].find(key, at);
      EXPECT_NE(found, std::string::npos) << key << " in " << lines[i];
      at = found == std::string::npos ? at : found;
    }
    // Objects 1 and 2 end in "}," and the last one in "}" alone, as JSON allows no comma before
    // the closing bracket.
    EXPECT_EQ(lines[i].substr(lines[i].size() - (i < 3 ? 2 : 1)), i < 3 ? "}," : "}");
  }
  // hill's table has no expect line, and the key is still there with null: a reader of the JSON
  // can count on every key.
  EXPECT_NE(lines[1].find("\"expect\": null, \"state\": \"refused\", \"version\": "
                          "\"VERSION 9.9.9\""),
            std::string::npos);
  EXPECT_NE(lines[1].find("\"message\": \"AVR returns 'VERSION 9.9.9': This Repeater-Version "
                          "is not supported in the moment\", \"call_sign\": null, \"differences\": "
                          "[]},"),
            std::string::npos);
  EXPECT_NE(lines[2].find("\"state\": \"differs\", \"version\": \"VERSION 2.3.1\""),
            std::string::npos);
  EXPECT_NE(lines[2].find("\"differences\": [{\"key\": \"timeout\", \"label\": \"Timeout (1/10 "
                          "s)\", \"expected\": \"1800\", \"found\": \"1200\", \"unit\": \"(1/10) "
                          "s\", \"secret\": false}, {\"key\": \"time_until_announcement\""),
            std::string::npos);
  EXPECT_NE(lines[3].find("\"state\": \"unreachable\", \"version\": null"), std::string::npos);
  EXPECT_EQ(lines[3].back(), '}');
}

TEST_F(FleetCommandsTest, ABadFleetFileIsRefusedWithItsLineAndKeyBeforeAnyBoardIsRead) {
  const std::string hillPort = hill.devicePath();
  // A second name for hill's device, for the case where two boards have different port texts but
  // mean one device.
  const std::string link = folder + "/hill-link";
  fs::create_symlink(hillPort, link);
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
      // A site's shell would take brackets for a pattern: "[f]ar" arrives as "far".
      {"[[board]]\nname = \"a\"\nport = \"/dev/[f]ar\"\nvia = \"ssh pi@hill\"\n",
       "fleet.toml:3: key \"port\": with via, a port holds only letters"},
      // COM1 stands for hill's device here; localhost resolves to 127.0.0.1.
      {board("a", "COM1") + board("b", hillPort),
       "fleet.toml:6: board \"b\" has the same port as the board of line 1"},
      {board("a", "tcp://localhost:4001") + board("b", "rfc2217://127.0.0.1:4001"),
       "fleet.toml:6: board \"b\" has the same port as the board of line 1"},
  };
  // Gives COM1 a meaning for the one case that uses it; the case with COM5 relies on that name
  // having none.
  setenv("QUORVANE_COM1", hillPort.c_str(), 1);
  for (const Case& c : cases) {
    const std::string path = writeFleet(c.text);
    for (const char* job : {"check", "backup"}) {
      const CliRun run = runCli({"fleet", job, path});
      EXPECT_EQ(run.exitCode, 3) << c.text;
      EXPECT_EQ(run.out, "") << c.text;
      // The error must begin with the fleet file's full path, then line and fault. The texts in
      // the table are prefixes, so they may stop before the end of the message.
      EXPECT_EQ(run.err.rfind(folder + "/" + c.error, 0), 0u) << run.err;
    }
  }
  const CliRun absent = runCli({"fleet", "check", folder + "/absent.toml"});
  EXPECT_EQ(absent.exitCode, 3);
  EXPECT_EQ(absent.err, "Error on open of file: " + folder + "/absent.toml\n");
  // No command at all reached hill, though most of the files name its port: the whole file is
  // checked before the first port is opened.
  EXPECT_TRUE(hill.commandLog().empty());
  unsetenv("QUORVANE_COM1");
}

// Of the records of hill's and valley's reads, hill's (the bytes of site-a.eep) first.
std::pair<std::string, std::string> hillThenValley(const std::vector<std::string>& records) {
  // Needs two records, which the callers make sure of with a fatal size check. If the first is not
  // hill's, the second is taken for it unchecked, so the callers compare the returned hill record
  // once more.
  const bool hillFirst = fileText(records[0]) == fileText(fixture("site-a.eep"));
  return hillFirst ? std::pair{records[0], records[1]} : std::pair{records[1], records[0]};
}

TEST_F(FleetCommandsTest, BackupKeepsEveryReadAndTellsWhereItWent) {
  const CliRun run =
      runCli({"-q", "fleet", "backup",
              writeFleet(board("hill", hill.devicePath()) + board("valley", valley.devicePath()) +
                         board("gone", missing))});
  EXPECT_EQ(run.exitCode, 2);
  const std::vector<std::string> records = historyRecords();
  ASSERT_EQ(records.size(), 2u);
  // The history's order says nothing about the boards, so the contents decide which path each line
  // of the report has to name.
  const auto [hillRecord, valleyRecord] = hillThenValley(records);
  EXPECT_EQ(fileText(hillRecord), fileText(fixture("site-a.eep")));
  EXPECT_EQ(normalised(run.out),
            "QUORVANE CRITICAL - 1 of 3 boards unreachable: gone | kept=2 "
            "not_kept=0 unreachable=1 refused=0\n"
            "hill " +
                hill.devicePath() + " kept " + hillRecord + "\n" + "valley " + valley.devicePath() +
                " kept " + valleyRecord + "\ngone " + missing + " unreachable Error opening " +
                missing + ": no such device! Is the adapter plugged in?\n");

  // The board can still be read, but a backup that keeps nothing has missed its purpose: the board
  // counts as not kept and the exit code is 1, not 0.
  setenv("QUORVANE_HISTORY", "off", 1);
  const CliRun off =
      runCli({"-q", "fleet", "backup", writeFleet(board("hill", hill.devicePath()))});
  EXPECT_EQ(off.exitCode, 1);
  EXPECT_EQ(normalised(off.out),
            "QUORVANE WARNING - 1 of 1 boards not kept: hill | kept=0 not_kept=1 unreachable=0 "
            "refused=0\nhill " +
                hill.devicePath() + " not kept the board history holds no record of this read\n");
}

// Two sites whose boards say the same call sign, read at once: each board's line names the
// record of its own read, though the other's lies beside it in the same board folder.
TEST_F(FleetCommandsTest, BoardsOfOneCallSignThroughSitesEachNameTheirOwnRecord) {
  // The sites run with their own history off, so the two records counted below come from the fleet
  // command itself.
  const std::string via = "via = \"" + localVia() + "\"\n";
  const CliRun run = runCli({"-q", "fleet", "backup", "-j", "2",
                             writeFleet(board("hill", hill.devicePath(), via) +
                                        board("valley", valley.devicePath(), via))});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<std::string> records = historyRecords();
  ASSERT_EQ(records.size(), 2u);
  const auto [hillRecord, valleyRecord] = hillThenValley(records);
  EXPECT_EQ(fileText(hillRecord), fileText(fixture("site-a.eep")));
  const std::string out = normalised(run.out);
  // The leading line break ties the match to the start of a row, and the full path up to the end
  // of the row shows that hill names its own record and not valley's.
  EXPECT_NE(out.find("\nhill " + hill.devicePath() + " kept " + hillRecord + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nvalley " + valley.devicePath() + " kept " + valleyRecord + "\n"),
            std::string::npos)
      << out;
}

TEST_F(FleetCommandsTest, ViaRunsTheSitesReceiveAndKeepsTheReadHere) {
  // A refusal at the far end has to come back as "refused" with the version reply, not as a site
  // that failed.
  hill.setVersionLine("VERSION 9.9.9");
  const std::string via = "via = \"" + localVia() + "\"\n";
  // Two sites that answer and two that cannot: false starts and ends at once without an answer,
  // and the last program does not exist. Both count as unreachable, each with its own reason.
  const std::string fleet =
      board("valley", valley.devicePath(), via + "expect = \"expected.eep\"\n") +
      board("hill", hill.devicePath(), via) + board("nowhere", "/dev/x", "via = \"false\"\n") +
      board("nothing", "/dev/y", "via = \"" + folder + "/no-such-program\"\n");
  const CliRun run = runCli({"-q", "fleet", "check", writeFleet(fleet)});
  EXPECT_EQ(run.exitCode, 2);
  // The site's receive tells its outcome as the local one does, the version reply with it.
  EXPECT_EQ(normalised(run.out),
            "QUORVANE CRITICAL - 2 of 4 boards unreachable: nowhere, nothing; 1 refused: hill; 1 "
            "differ: valley | ok=0 differs=1 unreachable=2 refused=1\n"
            "valley " +
                valley.devicePath() +
                " differs VERSION 2.3.1 T s\n"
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
  ASSERT_EQ(records.size(), 1u);
  // The changed values replace bytes in place, so valley's file is as long as site-a.eep and
  // differs just in its digits.
  EXPECT_EQ(fileText(records[0]).size(), fileText(fixture("site-a.eep")).size());
  EXPECT_NE(fileText(records[0]), fileText(fixture("site-a.eep")));
  EXPECT_TRUE(onlyReads(valley.commandLog()));

  // The same command as an array of words.
  const std::string words =
      "via = [\"env\", \"QUORVANE_HISTORY=off\", \"PATH=" + cliFolder() + ":/usr/bin:/bin\"]\n";
  // The array gives the same words as the string form above, so the result has to be the same.
  // valley still holds the same bytes, and the backup names the record that the check already
  // made.
  const CliRun backup =
      runCli({"-q", "fleet", "backup", writeFleet(board("valley", valley.devicePath(), words))});
  EXPECT_EQ(backup.exitCode, 0);
  EXPECT_EQ(normalised(backup.out),
            "QUORVANE OK - 1 of 1 boards kept | kept=1 not_kept=0 unreachable=0 refused=0\n"
            "valley " +
                valley.devicePath() + " kept " + records[0] + "\n");
}

TEST_F(FleetCommandsTest, ABoardThatTakesLongHoldsUpNoOther) {
  // The first board's site waits until the second board's read is in the history (at most
  // 20 s), then ends: exit code 7 when it saw that record while it was still running itself.
  const std::string wait = "for i in $(seq 400); do ls " + history +
                           "/*/*.eep > /dev/null 2>&1 && exit 7; sleep 0.05; done; exit 9";
  // The script is one element of the array, so sh -c gets it whole; the words that the fleet
  // command appends become its parameters and are not used.
  const std::string slow = "via = [\"sh\", \"-c\", \"" + wait + "\"]\n";
  const std::string fleet =
      writeFleet(board("slow", "/dev/slow", slow) + board("hill", hill.devicePath(), ""));
  for (const char* jobs : {"2", "4"}) {
    // A record left from the first round would end the slow site's wait at once, and the second
    // round would prove nothing.
    fs::remove_all(history);
    const CliRun run = runCli({"fleet", "check", "-j", jobs, fleet});
    EXPECT_EQ(run.exitCode, 2);
    // Exit code 7 in the report is the proof: hill's record was there while the slow site was
    // still running. Had hill waited for it, the loop would have run out and the text would say 9.
    EXPECT_EQ(normalised(run.out),
              "QUORVANE CRITICAL - 1 of 2 boards unreachable: slow | ok=1 differs=0 "
              "unreachable=1 refused=0\n"
              "slow /dev/slow unreachable - T s\n  sh ended with exit code 7\n"
              "hill " +
                  hill.devicePath() + " ok VERSION 2.3.1 T s\n")
        << "-j " << jobs;
    // As boards finish, in the file's order: hill's line waits for the slow board above it.
    EXPECT_EQ(normalised(run.err), "slow: unreachable in T s\nhill: ok in T s\n");
  }
}

TEST_F(FleetCommandsTest, ViaThroughARealSshServer) {
  SshServer server(folder + "/ssh");
  // Skips where no server can be started, so the suite also passes on machines without one; the
  // other via tests need no network.
  if (!server.start()) GTEST_SKIP() << "no OpenSSH server to test with: " << server.whyNot();
  const std::string via = "via = \"" + server.clientCommand() + " " + localVia() + "\"\n";
  // The client's command comes first and localVia behind it. ssh hands the remote command to the
  // login shell as one text, so this covers the way a real site parses those words.
  const CliRun run = runCli({"-q", "fleet", "check",
                             writeFleet(board("hill", hill.devicePath(),
                                              via + "expect = "
                                                    "\"expected.eep\"\n"))});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(normalised(run.out),
            "QUORVANE OK - 1 of 1 boards ok | ok=1 differs=0 unreachable=0 refused=0\nhill " +
                hill.devicePath() + " ok VERSION 2.3.1 T s\n");
  ASSERT_EQ(historyRecords().size(), 1u);
  EXPECT_EQ(fileText(historyRecords()[0]), fileText(fixture("site-a.eep")));
}

// The names are keys of the board table in the test below, and their order is the order in the
// fleet file. The summary is the first line of the report without its line break.
struct StateCase {
  std::vector<std::string> names;
  int exitCode;
  std::string summary;
};
// The boards of a fleet check, its exit code and its summary: each state alone, then pairs.
const StateCase StateCases[] = {
    {{"hill"}, 0, "QUORVANE OK - 1 of 1 boards ok | ok=1 differs=0 unreachable=0 refused=0"},
    {{"valley"},
     1,
     "QUORVANE WARNING - 1 of 1 boards differ: valley | ok=0 differs=1 unreachable=0 "
     "refused=0"},
    {{"gone"},
     2,
     "QUORVANE CRITICAL - 1 of 1 boards unreachable: gone | ok=0 differs=0 unreachable=1 "
     "refused=0"},
    {{"odd"},
     2,
     "QUORVANE CRITICAL - 1 of 1 boards refused: odd | ok=0 differs=0 unreachable=0 "
     "refused=1"},
    {{"hill", "valley"},
     1,
     "QUORVANE WARNING - 1 of 2 boards differ: valley | ok=1 differs=1 unreachable=0 "
     "refused=0"},
    {{"valley", "gone"},
     2,
     "QUORVANE CRITICAL - 1 of 2 boards unreachable: gone; 1 differ: valley | ok=0 differs=1 "
     "unreachable=1 refused=0"},
    {{"odd", "valley"},
     2,
     "QUORVANE CRITICAL - 1 of 2 boards refused: odd; 1 differ: valley | ok=0 differs=1 "
     "unreachable=0 refused=1"},
    {{"hill", "gone"},
     2,
     "QUORVANE CRITICAL - 1 of 2 boards unreachable: gone | ok=1 differs=0 unreachable=1 "
     "refused=0"},
    {{"hill", "odd"},
     2,
     "QUORVANE CRITICAL - 1 of 2 boards refused: odd | ok=1 differs=0 unreachable=0 "
     "refused=1"},
    {{"odd", "gone"},
     2,
     "QUORVANE CRITICAL - 1 of 2 boards unreachable: gone; 1 refused: odd | ok=0 differs=0 "
     "unreachable=1 refused=1"},
};

TEST_F(FleetCommandsTest, EachStateAloneAndTheWorseOfTwoGiveTheSummaryAndTheExitCode) {
  // ok: hill as expected; differs: valley; unreachable: no port; refused: odd's firmware.
  const std::map<std::string, std::string> boards = {{"hill", hill.devicePath()},
                                                     {"valley", valley.devicePath()},
                                                     {"gone", missing},
                                                     {"odd", odd.devicePath()}};
  // Kept apart from the cases, because a board's own state must be the same whichever board stands
  // beside it.
  const std::map<std::string, std::string> states = {
      {"hill", "ok"}, {"valley", "differs"}, {"gone", "unreachable"}, {"odd", "refused"}};
  for (const StateCase& c : StateCases) {
    std::string text;
    // at() throws for a name that is not in the table, so a typing error in a case fails instead
    // of testing an empty port.
    for (const std::string& name : c.names) text += board(name, boards.at(name));
    const CliRun run = runCli({"-q", "fleet", "check", writeFleet(text)});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.summary;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.summary);
    // Each board's row tells its own state.
    for (const std::string& name : c.names) {
      // The blank behind the state makes the match a whole word, and the line break in front keeps
      // it from matching inside another row or the summary.
      const std::string row = "\n" + name + " " + boards.at(name) + " " + states.at(name) + " ";
      EXPECT_NE(normalised(run.out).find(row), std::string::npos) << row << " in " << run.out;
    }
  }
}

TEST_F(FleetCommandsTest, UsageErrorsAreUnknownAndJsonNamesTheFault) {
  const std::string fleet = writeFleet(board("hill", hill.devicePath()));
  struct Case {
    std::vector<std::string> arguments;
    // Empty where the test asks for no certain text; such a case is then not run again with
    // --json.
    std::string fault;  // in the JSON object
  };
  // Both sides of the range of --jobs are tried, 0 and 65 for 1 to 64. The restore case is well
  // formed but picks a board that the file does not have.
  const Case cases[] = {
      {{"fleet", "check", "-j", "0", fleet}, "--jobs: Value 0 not in range 1 to 64"},
      {{"fleet", "check", "--no-such-option", fleet}, "--no-such-option"},
      {{"fleet", "check"}, "file is required"},
      {{"fleet", "check", "--timeout", "0", fleet}, "--timeout"},
      {{"fleet", "backup", "-j", "65", fleet}, "--jobs"},
      {{"fleet", "restore", "--yes", "--board", "nobody", fleet}, ""},
  };
  for (const Case& c : cases) {
    const CliRun run = runCli(c.arguments);
    // Code 3, since 2 already means CRITICAL for a fleet: a monitor must be able to tell a wrong
    // call from a board that is down.
    EXPECT_EQ(run.exitCode, 3) << c.arguments.back();
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
    if (c.fault.empty() || c.arguments[1] != "check") continue;
    std::vector<std::string> json = c.arguments;
    // The option goes behind "fleet" and "check", in front of the faulty words, so the program has
    // seen --json whichever word it stops at.
    json.insert(json.begin() + 2, "--json");
    const CliRun named = runCli(json);
    EXPECT_EQ(named.exitCode, 3);
    // On a usage error the object goes to standard output, where a reader of the JSON looks, so
    // that output is not empty as it is without the option.
    EXPECT_EQ(named.out.rfind("{\"state\": \"unknown\", \"error\": \"", 0), 0u) << named.out;
    EXPECT_NE(named.out.find(c.fault), std::string::npos) << named.out;
  }
  // A fleet file that cannot be used, with --json: the object names the file's fault.
  const CliRun refused = runCli({"fleet", "check", "--json", writeFleet("ports = 3\n")});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_EQ(refused.out, "{\"state\": \"unknown\", \"error\": \"" + folder +
                             "/fleet.toml:1: unknown key \\\"ports\\\" (the file holds [[board]] "
                             "tables)\"}\n");
  // Other commands keep their usage code.
  EXPECT_EQ(runCli({"receive"}).exitCode, 2);
  EXPECT_TRUE(hill.commandLog().empty());
}

TEST_F(FleetCommandsTest, ASiteThatHangsOrWritesWithoutEndIsEndedWithinTheBoardsTime) {
  // The shell starts a process of its own and waits for it. Left alone, the site would take 30 s,
  // six times the bound at the end of this test.
  const std::string hang = script("hang.sh", "sleep 30 & wait\n");
  // yes fills standard output without end, so this site is stopped by the limit on size, and the
  // report says so instead of naming the time.
  const std::string flood = script("flood.sh", "yes\n");
  // The same flood on standard error does not count as an answer: this site runs until its time is
  // up, and the report gives the same reason as for the silent one.
  const std::string chatter = script("chatter.sh", "yes chatter >&2\n");
  const std::string fleet =
      writeFleet(board("hang", "/dev/a", "via = [\"sh\", \"" + hang + "\"]\n") +
                 board("flood", "/dev/b", "via = [\"sh\", \"" + flood + "\"]\n") +
                 board("chatter", "/dev/c", "via = [\"sh\", \"" + chatter + "\"]\n") +
                 board("hill", hill.devicePath(), ""));
  const auto begin = std::chrono::steady_clock::now();
  // Four jobs for four boards, so the three bad sites use up their half second side by side and
  // hill is read meanwhile.
  const CliRun run = runCli({"-q", "fleet", "check", "-j", "4", "--timeout", "0.5", fleet});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(normalised(run.out),
            "QUORVANE CRITICAL - 3 of 4 boards unreachable: hang, flood, chatter | ok=1 "
            "differs=0 unreachable=3 refused=0\n"
            "hang /dev/a unreachable - T s\n  no answer in 0.5 s\n"
            "flood /dev/b unreachable - T s\n  sh wrote more than 64 KiB: ended\n"
            "chatter /dev/c unreachable - T s\n  no answer in 0.5 s\n"
            "hill " +
                hill.devicePath() + " ok VERSION 2.3.1 T s\n");
  // Of the chatter, its last lines alone.
  std::string lines;
  for (int i = 0; i < 5; ++i) lines += "chatter: chatter\n";
  // Compared whole: five lines, each with the board's name in front, however much the site wrote.
  // With -q no progress lines are mixed in.
  EXPECT_EQ(run.err, lines);
  // Far above the half second each board may take, and far below the 30 s that the hanging site
  // would need if it were waited for.
  EXPECT_LT(seconds, 5.0);
}

// Whether a process is gone (or a zombie no one reaped yet).
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The file reads like "123 (sleep) Z 1 ...". The name may itself hold brackets, so the last one
  // is searched for; the state letter stands two characters behind it. An empty text means that
  // there is no such process any more.
  const size_t close = text.rfind(')');
  return text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z");
}

TEST_F(FleetCommandsTest, ASignalToTheFleetEndsEveryChildAndTheirChildren) {
  for (const int signal : {SIGTERM, SIGINT}) {
    const std::string pids = folder + "/pids";
    // The ids of the round before would otherwise be read at once, and the signal would go to a
    // process that has ended.
    fs::remove(pids);
    // The site stand-in starts a process of its own, then tells both ids and the fleet's.
    const std::string site =
        script("site.sh", "sleep 30 & echo $! $$ $PPID > " + pids + ".new; mv " + pids + ".new " +
                              pids + "; wait\n");
    const std::string fleet =
        writeFleet(board("far", "/dev/far", "via = [\"sh\", \"" + site + "\"]\n"));
    CliRun run;
    // runCli blocks until the program ends, so it runs in a thread while this one sends the
    // signal. The result belongs to that thread until join.
    std::thread parent([&] { run = runCli({"-q", "fleet", "check", fleet}); });
    std::vector<pid_t> ids;
    // Waits up to 1000 times 10 ms, 10 s in all. The script writes under another name and then
    // renames, so the file shows up with all three ids in it: the sleep, its shell and the shell's
    // parent, the fleet command.
    for (int i = 0; i < 1000 && ids.size() < 3; ++i) {
      std::ifstream file(pids);
      for (pid_t id; file >> id;) ids.push_back(id);
      if (ids.size() < 3) {
        ids.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    ASSERT_EQ(ids.size(), 3u);
    kill(ids[2], signal);
    parent.join();
    // The shells' convention for an end by signal: 143 for SIGTERM (15) and 130 for SIGINT (2).
    EXPECT_EQ(run.exitCode, 128 + signal);
    bool ended = false;
    // The children may end a moment after the fleet command itself, so they get up to 5 s before
    // the test calls them left over.
    for (int i = 0; i < 500 && !ended; ++i) {
      ended = gone(ids[0]) && gone(ids[1]);
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended) << "signal " << signal;
    // Cleans up after a failure, so the sleep does not outlive the test.
    if (!ended) kill(ids[0], SIGKILL);
  }
}

TEST_F(FleetCommandsTest, JsonTellsWhenEachBoardWasRead) {
  const auto utcNow = [] {
    // The stamps hold whole seconds. Unless the lower bound is cut the same way, a read at 10.7 s
    // is told as 10 and seems to lie before a start at 10.5 s.
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  };
  const auto before = utcNow();
  // A board read, one whose reader could not open its port, one whose site gave no answer.
  const CliRun run = runCli({"-q", "fleet", "check", "--json",
                             writeFleet(board("hill", hill.devicePath()) + board("gone", missing) +
                                        board("far", "/dev/far", "via = \"false\"\n"))});
  const auto after = utcNow();
  EXPECT_EQ(run.exitCode, 2);
  size_t at = 0;
  int found = 0;
  while ((at = run.out.find("\"read_at\": \"", at)) != std::string::npos) {
    // The length of the key with its quotes, colon and blank and the value's opening quote, so
    // that the position is the first digit of the year.
    at += 12;
    // "YYYY-MM-DDThh:mm:ssZ" has 20 characters.
    const std::string stamp = run.out.substr(at, 20);
    std::tm parts{};
    ASSERT_NE(strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts), nullptr) << stamp;
    // timegm takes the parts as UTC, which the Z stands for; mktime would shift them by the local
    // time zone.
    const auto when = std::chrono::system_clock::from_time_t(timegm(&parts));
    EXPECT_GE(when, before);
    EXPECT_LE(when, after);
    ++found;
  }
  // One stamp per board: the two that gave no configuration have a time as well, that of the
  // attempt.
  EXPECT_EQ(found, 3);
}

TEST_F(FleetCommandsTest, TheDtmfPinShowsOnlyAsChangedInFleetReports) {
  std::array<uint8_t, 256> eeprom = changedBoard();
  // The four characters of the PIN start at byte 24. The expected file holds 1234 there, so both
  // the old and the new PIN are known and can be searched for.
  std::memcpy(eeprom.data() + 24, "9876", 4);
  valley.setEeprom(eeprom);
  const std::string fleet = writeFleet(board("valley", valley.devicePath()));
  const CliRun text = runCli({"-q", "fleet", "check", fleet});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_NE(text.out.find("\n  DTMF-Pin-Code "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" changed\n"), std::string::npos) << text.out;
  const CliRun json = runCli({"-q", "fleet", "check", "--json", fleet});
  EXPECT_NE(json.out.find("{\"key\": \"dtmf_pin\", \"label\": \"DTMF-Pin-Code\", \"expected\": "
                          "\"changed\", \"found\": \"changed\", \"unit\": \"\", \"secret\": true}"),
            std::string::npos)
      << json.out;
  // The rule holds for both forms of the report and for both values: that the PIN differs may be
  // told, but neither what it was nor what it is.
  for (const CliRun* run : {&text, &json}) {
    EXPECT_EQ(run->out.find("9876"), std::string::npos) << run->out;
    EXPECT_EQ(run->out.find("1234"), std::string::npos) << run->out;
  }
  // The user's own diff of the two files still shows both.
  const std::string found = folder + "/valley.eep";
  ASSERT_EQ(runCli({"receive", "--port", valley.devicePath(), "-o", found}).exitCode, 0);
  const CliRun diff = runCli({"diff", folder + "/expected.eep", found});
  EXPECT_NE(diff.out.find("1234 -> 9876"), std::string::npos) << diff.out;
}

TEST_F(FleetCommandsTest, PrometheusFileHoldsEveryBoardsStateAndPassesPromtool) {
  const std::string metrics = folder + "/fleet.prom";
  // The earlier file's last good read of a board that is not read this time stays.
  std::ofstream(metrics) << "quorvane_board_last_good_read_timestamp_seconds{board=\"gone\"} "
                            "1700000000\n";
  const double before =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const CliRun run =
      runCli({"-q", "fleet", "check", "--prometheus", metrics,
              writeFleet(board("hill", hill.devicePath()) + board("valley", valley.devicePath()) +
                         board("gone", missing))});
  EXPECT_EQ(run.exitCode, 2);
  const std::string text = fileText(metrics);
  // Each state has a line of its own with 1 or 0, so the sample holds lines for states that do
  // apply and for some that do not.
  for (const char* line : {
           "quorvane_board_state{board=\"hill\",state=\"ok\"} 1\n",
           "quorvane_board_state{board=\"hill\",state=\"differs\"} 0\n",
           "quorvane_board_state{board=\"valley\",state=\"differs\"} 1\n",
           "quorvane_board_state{board=\"gone\",state=\"unreachable\"} 1\n",
           "quorvane_board_state{board=\"gone\",state=\"refused\"} 0\n",
           "quorvane_board_differing_parameters{board=\"hill\"} 0\n",
           "quorvane_board_differing_parameters{board=\"valley\"} 2\n",
           "quorvane_board_last_good_read_timestamp_seconds{board=\"gone\"} 1700000000\n",
           "# TYPE quorvane_board_read_seconds gauge\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  const std::string hillGood = "quorvane_board_last_good_read_timestamp_seconds{board=\"hill\"} ";
  const size_t at = text.find(hillGood);
  ASSERT_NE(at, std::string::npos);
  // stod reads the number behind the blank and stops at the line break.
  const double good = std::stod(text.substr(at + hillGood.size()));
  // The second of slack below allows for a time that was cut to whole seconds.
  EXPECT_GE(good, before - 1);
  EXPECT_LE(good, before + 60);
  // The text goes to a second file first; once the run is over, that one must not be left beside
  // the real file.
  EXPECT_FALSE(fs::exists(metrics + ".writing"));
  // Comes after the test's own checks, so a machine without promtool skips just the check of the
  // format.
  if (std::system("command -v promtool > /dev/null") != 0)
    GTEST_SKIP() << "no promtool to check the file with";
  EXPECT_EQ(std::system(("promtool check metrics < " + metrics).c_str()), 0);
}

TEST_F(FleetCommandsTest, ASiteThatGivesAnotherBoardsFileDiffersAndIsKeptUnderItsCallSign) {
  // Another board's file: the call sign DB0ABC instead of DB0XYZ.
  std::array<uint8_t, 256> other = EmulatorConfig::realisticEeprom();
  // Nine bytes, the whole field: the zeros clear whatever could follow the six letters, so the
  // call sign is exactly DB0ABC.
  std::memcpy(other.data() + 32, "DB0ABC\0\0\0", 9);
  ControllerEmulator elsewhere;
  ASSERT_TRUE(elsewhere.start());
  elsewhere.setEeprom(other);
  // The site reads the board it was asked for, then the other one's.
  const std::string via = "via = \"" + localVia() + "\"\n";
  // The script pays no heed to the port it is given and reads elsewhere's board instead, with the
  // output options the fleet command relies on. The answer is well formed in every way; its call
  // sign is the one thing that gives it away.
  const std::string wrong =
      "via = [\"sh\", \"" +
      script("wrong.sh", "shift 3; " + localVia() + " quorvane-cli receive --port " +
                             elsewhere.devicePath() + " -o - --json-outcome\n") +
      "\"]\n";
  for (const std::string& more : {std::string("expect = \"expected.eep\"\n"), std::string()}) {
    // Each round has to begin without records, or the second would know the board from the first.
    fs::remove_all(history);
    // Without an expected file, the board's last record here tells its call sign.
    if (more.empty()) {
      // Fills the history by way of an honest site, under the same board name and port that the
      // wrong site is then asked for.
      const std::string first = writeFleet(board("far", hill.devicePath(), via));
      ASSERT_EQ(runCli({"-q", "fleet", "backup", first}).exitCode, 0);
    }
    const CliRun run =
        runCli({"-q", "fleet", "check", writeFleet(board("far", hill.devicePath(), wrong + more))});
    EXPECT_EQ(run.exitCode, 1) << more;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "QUORVANE WARNING - 1 of 1 boards differ: far | ok=0 differs=1 unreachable=0 "
              "refused=0");
    EXPECT_NE(run.out.find("\n  the site gave the configuration of call sign DB0ABC, not this "
                           "board's; kept under that call sign\n"),
              std::string::npos)
        << run.out;
    // The read is not thrown away: it is filed with the board it belongs to, so far's own records
    // stay unmixed.
    EXPECT_TRUE(fs::exists(history + "/DB0ABC"));
  }
  // Restoring would overwrite that other board: nothing is sent.
  const CliRun restore =
      runCli({"-q", "fleet", "restore", "--yes",
              writeFleet(board("far", hill.devicePath(), wrong + "expect = \"expected.eep\"\n"))});
  // Here it is a failure and not a difference, as the board that was asked for could not be
  // restored. The logs below show that neither of the two boards received a write.
  EXPECT_EQ(restore.exitCode, 2);
  EXPECT_NE(restore.out.find(" failed "), std::string::npos) << restore.out;
  EXPECT_NE(restore.out.find("not written: the site gave the configuration of call sign DB0ABC"),
            std::string::npos)
      << restore.out;
  EXPECT_TRUE(onlyReads(elsewhere.commandLog()));
  EXPECT_TRUE(onlyReads(hill.commandLog()));
}

TEST_F(FleetCommandsTest, ViaWordsReachTheSiteAsTheyAreWithoutAShell) {
  const std::string words = folder + "/words";
  // printf repeats its format for each argument, so the brackets show where one word ends and the
  // next begins. The script then exits with 4 and gives no answer, which is why the board counts
  // as unreachable.
  const std::string site = script("words.sh", "printf '[%s]' \"$@\" > " + words + "; exit 4\n");
  const CliRun run =
      runCli({"-q", "fleet", "check",
              writeFleet(board("far", "/dev/ttyUSB0",
                               "via = [\"sh\", \"" + site + "\", \"two words;$(id)\", \"*\"]\n"))});
  EXPECT_EQ(run.exitCode, 2);
  // "$(id)" and "*" arrive untouched, and the blank stays inside its word: a shell on the way
  // would have expanded or split them. The rest is the command that the fleet appends to each via.
  EXPECT_EQ(fileText(words),
            "[two words;$(id)][*][quorvane-cli][receive][--port][/dev/ttyUSB0][-o][-]"
            "[--json-outcome]");
}

TEST_F(FleetCommandsTest, JobsBoundHowManyBoardsAreReadAtOnce) {
  // Each site notes its start and end. With -j 1 no read begins before the one above ended;
  // with -j 3 each site waits (up to 10 s) until all three have started, then ends.
  const std::string log = folder + "/log";
  // Up to 200 turns of 0.05 s. A site goes on as soon as the log holds three starts, so a run that
  // did not start all three together would wait in vain and log an end too early.
  const std::string together =
      "for i in $(seq 200); do [ $(grep -c start " + log + ") -ge 3 ] && break; sleep 0.05; done; ";
  // Each call writes the three scripts anew under the same names, so the fleet of the first run
  // must have ended before the second is made.
  const auto fleetOf = [&](const std::string& wait) {
    std::string fleet;
    for (const char* name : {"a", "b", "c"}) {
      const std::string site =
          script(std::string(name) + ".sh",
                 "echo start >> " + log + "; " + wait + "echo end >> " + log + "; exit 1\n");
      fleet += board(name, std::string("/dev/") + name, "via = [\"sh\", \"" + site + "\"]\n");
    }
    return writeFleet(fleet);
  };
  EXPECT_EQ(runCli({"-q", "fleet", "check", "-j", "1", fleetOf("sleep 0.1; ")}).exitCode, 2);
  // Strict turns of start and end: with one job a site starts after the one before it has ended.
  EXPECT_EQ(fileText(log), "start\nend\nstart\nend\nstart\nend\n");
  // The starts of the first run would otherwise satisfy the wait of the second at once.
  fs::remove(log);
  EXPECT_EQ(runCli({"-q", "fleet", "check", "-j", "3", fleetOf(together)}).exitCode, 2);
  EXPECT_EQ(fileText(log), "start\nstart\nstart\nend\nend\nend\n");
}

TEST_F(FleetCommandsTest, TwoThousandBoardsAreCheckedInWellUnderASecond) {
  // 2000 boards form 1,999,000 pairs, so a search for equal ports that compares each with each
  // shows up in the time this takes.
  std::string fleet;
  for (int i = 0; i < 2000; ++i) {
    // Appended, not a literal before a temporary: GCC 12 at -O3 takes that for an overlap.
    const std::string number = std::to_string(i);
    std::string name = "b";
    std::string port = "/dev/fleet-";
    fleet += board(name.append(number), port.append(number), "");
  }
  // The last one repeats the first one's port: the whole file is checked, then refused.
  fleet += board("last", "/dev/fleet-0", "");
  const std::string file = writeFleet(fleet);
  // A steady clock, so that a change of the system's time cannot falsify the measurement.
  const auto begin = std::chrono::steady_clock::now();
  const CliRun run = runCli({"-q", "fleet", "check", file});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, file + ":8001: board \"last\" has the same port as the board of line 1\n");
  // A scan of every pair took 5.4 s here, so a second stays far from either.
  EXPECT_LT(seconds, 1.0 * SanitizerSlowdown);
}

TEST_F(FleetCommandsTest, TwoBackupsAtOnceBothWaitForTheOthersPort) {
  // At the wire's speed a read takes about a second: the two runs meet on each port.
  hill.setPaced(true);
  valley.setPaced(true);
  const std::string fleet =
      writeFleet(board("hill", hill.devicePath(), "") + board("valley", valley.devicePath(), ""));
  CliRun first;
  CliRun second;
  // Each thread fills a result of its own and both just read the fleet file, so nothing is shared
  // for writing. The 20 s leave time to wait for the other run's read as well as for their own.
  std::thread one([&] { first = runCli({"-q", "fleet", "backup", "--timeout", "20", fleet}); });
  std::thread two([&] { second = runCli({"-q", "fleet", "backup", "--timeout", "20", fleet}); });
  one.join();
  two.join();
  // A port that is busy with the other run is no failure: both backups have to end with every
  // board kept. The results may be read from here on, after both joins.
  EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
}

TEST_F(FleetCommandsTest, RestoreWritesExactlyTheBoardsThatDifferAndVerifiesThem) {
  ControllerEmulator far;
  ASSERT_TRUE(far.start());
  far.setEeprom(changedBoard());
  // hill needs nothing, valley needs a write through its local port, and far needs the same one by
  // way of a site.
  const std::string fleet = writeFleet(
      board("hill", hill.devicePath()) + board("valley", valley.devicePath()) +
      board("far", far.devicePath(), "via = \"" + localVia() + "\"\nexpect = \"expected.eep\"\n"));
  const auto writes = [](const ControllerEmulator& emulator) {
    return !onlyReads(emulator.commandLog());
  };
  // Nothing is written on a dry run, nor without a terminal to ask on and without --yes.
  const CliRun dry = runCli({"-q", "fleet", "restore", "--dry-run", fleet});
  // A dry run ends with 1 when there is something to write, like a check that finds a difference.
  EXPECT_EQ(dry.exitCode, 1);
  EXPECT_NE(dry.out.find("valley (" + valley.devicePath() + "): writes expected.eep\n"),
            std::string::npos)
      << dry.out;
  // The direction is the reverse of the check's: here the board's present value stands left and
  // the expected one, about to be written, right.
  EXPECT_NE(normalised(dry.out).find("\n  Timeout (1/10 s) 1200 -> 1800 (1/10) s\n"),
            std::string::npos)
      << dry.out;
  // runCli gives the program no terminal, so it cannot ask; it stops with a usage error instead of
  // taking silence for a yes.
  const CliRun unasked = runCli({"-q", "fleet", "restore", fleet});
  EXPECT_EQ(unasked.exitCode, 3);
  EXPECT_NE(unasked.err.find("give --yes"), std::string::npos) << unasked.err;
  EXPECT_FALSE(writes(hill) || writes(valley) || writes(far));

  // --board picks one.
  const CliRun one = runCli({"-q", "fleet", "restore", "--yes", "--board", "valley", fleet});
  EXPECT_EQ(one.exitCode, 0) << one.out << one.err;
  EXPECT_TRUE(writes(valley));
  EXPECT_FALSE(writes(far));
  // Undoes the restore of valley, so that the run over the whole fleet finds two boards to write
  // again, one local and one behind a site.
  valley.setEeprom(changedBoard());

  const CliRun run = runCli({"-q", "fleet", "restore", "--yes", fleet});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(normalised(run.out),
            "QUORVANE OK - 3 of 3 boards ok, 2 restored: valley, far | ok=1 restored=2 "
            "differs=0 failed=0 unreachable=0 refused=0\n"
            "hill ok\n"
            "valley restored expected.eep written and verified\n"
            "far restored expected.eep written and verified\n");
  // hill already holds what is expected, so it is read and compared but not written: a needless
  // write would show up in its log.
  EXPECT_FALSE(writes(hill));
  EXPECT_TRUE(writes(far));
  const CliRun after = runCli({"-q", "fleet", "check", fleet});
  EXPECT_EQ(after.exitCode, 0) << after.out;
  // The history kept each board as it was before: valley's and far's changed state.
  int changed = 0;
  // A record that differs from site-a.eep can stem just from a read taken before the restore, as
  // all boards hold the expected bytes afterwards.
  for (const std::string& record : historyRecords())
    changed += fileText(record) != fileText(fixture("site-a.eep")) ? 1 : 0;
  EXPECT_GE(changed, 1);
}

// The last line of standard error.
std::string lastLine(const std::string& text) {
  // Leaves out the final line break, so that the search finds the one before the last line. For
  // "a\nb\n" the end is 3, the break is found at 1 and the result is "b". Text without any other
  // break is returned whole.
  const size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
  const size_t start = text.rfind('\n', end > 0 ? end - 1 : 0);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1));
}

TEST_F(FleetCommandsTest, ReceiveAndSendTellTheirOutcomeAsOneJsonLine) {
  // The file goes to standard output and the outcome to standard error, so a fleet command at the
  // other end of a pipe can take the two apart.
  const CliRun read = runCli({"receive", "--port", hill.devicePath(), "-o", "-", "--json-outcome"});
  EXPECT_EQ(read.exitCode, 0);
  EXPECT_EQ(read.out, fileText(fixture("site-a.eep")));
  const std::vector<std::string> records = historyRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(lastLine(read.err),
            "{\"outcome\": \"read\", \"busy\": false, \"version\": \"VERSION "
            "2.3.1\", \"message\": null, \"record\": \"" +
                records[0] + "\"}");
  const CliRun gone = runCli({"receive", "--port", missing, "-o", "-", "--json-outcome"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_EQ(lastLine(gone.err),
            "{\"outcome\": \"unreachable\", \"busy\": false, \"version\": "
            "null, \"message\": \"Error opening " +
                missing +
                ": no such device! Is the adapter plugged in?\", \"record\": "
                "null}");
  const CliRun refused =
      runCli({"receive", "--port", odd.devicePath(), "-o", "-", "--json-outcome"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(lastLine(refused.err)
                .rfind("{\"outcome\": \"refused\", \"busy\": false, \"version\": "
                       "\"VERSION 9.9.9\", \"message\": \"AVR returns",
                       0),
            0u)
      << refused.err;
  // send takes the file on standard input, writes, verifies and tells so.
  const CliRun sent =
      runCli({"send", "--port", valley.devicePath(), "--verify", "--json-outcome", "-"},
             StandardError::Pipe, folder + "/expected.eep");
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(lastLine(sent.err).rfind("{\"outcome\": \"sent\", \"busy\": false, \"version\": "
                                     "\"VERSION 2.3.1\", \"message\": null",
                                     0),
            0u)
      << sent.err;
  // A separate read confirms what send claims: valley, changed until now, matches the expected
  // file.
  EXPECT_EQ(
      runCli({"-q", "fleet", "check", writeFleet(board("valley", valley.devicePath()))}).exitCode,
      0);
  const std::string junk = folder + "/junk";
  std::ofstream(junk) << "no file\n";
  const CliRun bad = runCli({"send", "--port", valley.devicePath(), "--json-outcome", "-"},
                            StandardError::Pipe, junk);
  // The version is null in the outcome below because the input is refused before the board is
  // asked for it, and the exit code is that of a file error.
  EXPECT_EQ(bad.exitCode, 3);
  EXPECT_EQ(lastLine(bad.err),
            "{\"outcome\": \"failed\", \"busy\": false, \"version\": null, "
            "\"message\": \"Error on open of file: standard input\", \"record\": null}");
  // Without the flag, no such line.
  const CliRun plain = runCli({"receive", "--port", hill.devicePath(), "-o", "-"});
  // Exactly empty, so callers that do not ask for the outcome see no change in standard error.
  EXPECT_EQ(plain.err, "");
}

TEST_F(FleetCommandsTest, WhatASiteWritesReachesTheTerminalEscaped) {
  // Here printf turns the octal codes into real bytes: ESC and BEL around a window title, then an
  // ESC that would clear the screen.
  const std::string site = script(
      "escape.sh", "printf 'warn\\033]0;x\\007\\n' >&2; printf '\\033[2Jgone\\n' >&2; exit 1\n");
  const CliRun run =
      runCli({"fleet", "check",
              writeFleet(board("far", "/dev/far", "via = [\"sh\", \"" + site + "\"]\n"))});
  EXPECT_EQ(run.exitCode, 2);
  // The site's last line becomes the reason in the report, so it reaches the terminal by another
  // way than the line before it, which is passed on with the board's name. Both ways have to
  // escape.
  EXPECT_NE(run.out.find("\n  \\x1B[2Jgone\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("far: warn\\x1B]0;x\\x07\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find('\x1B'), std::string::npos);
  EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
}

TEST_F(FleetCommandsTest, RestoreOnATerminalShowsWhatItWritesAndAsksOnce) {
  if (std::system("command -v script > /dev/null") != 0) GTEST_SKIP() << "no script(1)";
  const std::string fleet =
      writeFleet(board("hill", hill.devicePath()) + board("valley", valley.devicePath()));
  const std::string said = folder + "/said";
  // script(1) gives the program a terminal; the answer comes through it.
  const auto restore = [&](const char* answer) {
    // The path of the program is a string literal from the build, joined to its neighbours by the
    // compiler. All that the terminal shows, the echoed answer too, goes into one file.
    const std::string command = "printf '" + std::string(answer) +
                                "\\n' | script -qec \"" QUORVANE_CLI_PATH " -q fleet restore " +
                                fleet + "\" /dev/null > " + said + " 2>&1";
    return std::system(command.c_str());
  };
  // -1 would mean that no shell could be started. What the restore did is read from the text and
  // the command logs, not from this status.
  EXPECT_NE(restore("n"), -1);
  std::string text = fileText(said);
  EXPECT_NE(text.find("valley (" + valley.devicePath() + "): writes expected.eep"),
            std::string::npos)
      << text;
  // Boards that need no write are not listed before the question, so the user confirms exactly
  // what will be changed: one board.
  EXPECT_EQ(text.find("hill ("), std::string::npos) << text;
  EXPECT_NE(text.find("Write 1 board? [y/N]"), std::string::npos) << text;
  EXPECT_TRUE(onlyReads(valley.commandLog()));
  EXPECT_NE(restore("y"), -1);
  text = fileText(said);
  size_t asked = 0;
  // Counts each prompt in the text, as one yes has to cover the whole run and not one board at a
  // time.
  for (size_t at = 0; (at = text.find("[y/N]", at)) != std::string::npos; ++at) ++asked;
  EXPECT_EQ(asked, 1u) << text;
  EXPECT_NE(normalised(text).find("\nvalley restored expected.eep written"), std::string::npos)
      << text;
  // The same log was free of writes after the "n", so the writes found now come from the "y".
  EXPECT_FALSE(onlyReads(valley.commandLog()));
  EXPECT_TRUE(onlyReads(hill.commandLog()));
}

}  // namespace
