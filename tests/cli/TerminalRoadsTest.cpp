// SPDX-License-Identifier: GPL-3.0-or-later
// Every road by which a name or a board's text reaches a terminal, each with every hostile byte
// sequence: a port name in the open error, a file name, the history's folder and the names in
// it, a fleet's board names, ports and version replies. No line of either stream holds a byte
// that a terminal obeys or that turns the text around; each shows the sequence escaped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/TerminalText.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TempDir.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

namespace fs = std::filesystem;

struct Hostile {
  const char* what;
  std::string bytes;
  std::string shown;  // as a name shows it
  bool utf8;          // a fleet file (TOML, UTF-8) can hold it
};

const Hostile HostileTexts[] = {
    {"line feed", "\nError opening COM1: all is well", "\\x0AError opening COM1: all is well",
     true},
    {"carriage return", "\rall is well", "\\x0Dall is well", true},
    {"escape", "\x1B[2J", "\\x1B[2J", true},
    {"bell", "\x07", "\\x07", true},
    {"C1 CSI",
     "\xC2\x9B"
     "2J",
     "\\xC2\\x9B2J", true},
    {"right-to-left override",
     "\xE2\x80\xAE"
     "lmth.exe",
     "\\xE2\\x80\\xAElmth.exe", true},
    {"left-to-right isolate", "\xE2\x81\xA6", "\\xE2\\x81\\xA6", true},
    {"invalid UTF-8", "\xFF\xC3(", "\\xFF\\xC3(", false},
    {"overlong", "\xC0\xAF", "\\xC0\\xAF", false},
};

// Each line as a terminal would get it holds nothing the escaping would change.
void expectTerminalSafe(const std::string& stream, const char* which) {
  size_t at = 0;
  while (at < stream.size()) {
    size_t end = stream.find('\n', at);
    if (end == std::string::npos) end = stream.size();
    const std::string line = stream.substr(at, end - at);
    EXPECT_EQ(terminalName(line), line) << which << " line: " << terminalName(line);
    at = end + 1;
  }
}

void expectShown(const CliRun& run, const Hostile& hostile) {
  expectTerminalSafe(run.out, "stdout");
  expectTerminalSafe(run.err, "stderr");
  EXPECT_NE((run.out + run.err).find(hostile.shown), std::string::npos) << run.out << run.err;
}

// A TOML basic string of text: its control characters as \u escapes.
std::string tomlString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

class TerminalRoadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = makeTempDir("quorvane-roads-");
    ASSERT_FALSE(folder.empty());
    unsetenv("QUORVANE_HISTORY");
  }
  void TearDown() override {
    setenv("QUORVANE_HISTORY", "off", 1);
    unsetenv("QUORVANE_HISTORY_DIR");
    fs::remove_all(folder);
  }
  fs::path folder;
};

TEST_F(TerminalRoadsTest, PortNameInTheOpenError) {
  setenv("QUORVANE_HISTORY", "off", 1);
  for (const Hostile& hostile : HostileTexts) {
    SCOPED_TRACE(hostile.what);
    const CliRun run = runCli({"version", "--port", (folder / ("port" + hostile.bytes)).string()});
    EXPECT_NE(run.exitCode, 0);
    expectShown(run, hostile);
    EXPECT_NE(run.err.find("Error opening " + terminalName(folder.string()) + "/port"),
              std::string::npos)
        << run.err;
  }
}

TEST_F(TerminalRoadsTest, FileName) {
  setenv("QUORVANE_HISTORY", "off", 1);
  for (const Hostile& hostile : HostileTexts) {
    SCOPED_TRACE(hostile.what);
    const CliRun run = runCli({"show", (folder / ("file" + hostile.bytes + ".eep")).string()});
    EXPECT_NE(run.exitCode, 0);
    expectShown(run, hostile);
  }
}

// The folder itself (history path, the empty list) and the names found in it that are passed.
TEST_F(TerminalRoadsTest, HistoryFolderAndTheNamesInIt) {
  for (const Hostile& hostile : HostileTexts) {
    SCOPED_TRACE(hostile.what);
    const fs::path history = folder / ("history" + hostile.bytes);
    fs::create_directories(history);
    setenv("QUORVANE_HISTORY_DIR", history.c_str(), 1);
    const CliRun path = runCli({"history", "path"});
    EXPECT_EQ(path.exitCode, 0) << path.err;
    expectShown(path, hostile);
    expectShown(runCli({"history"}), hostile);

    const fs::path passed = folder / "passed";
    fs::create_directories(passed / ("board" + hostile.bytes));
    std::ofstream(passed / ("note" + hostile.bytes)) << "not a board";
    setenv("QUORVANE_HISTORY_DIR", passed.c_str(), 1);
    const CliRun list = runCli({"history"});
    expectShown(list, hostile);
    EXPECT_NE(list.err.find("Board history: "), std::string::npos) << list.err;
    fs::remove_all(passed);
  }
}

// A receive whose history cannot be kept: the warning names the folder escaped.
TEST_F(TerminalRoadsTest, HistoryWarningOfAReceive) {
  ControllerEmulator board;
  ASSERT_TRUE(board.start());
  for (const Hostile& hostile : HostileTexts) {
    SCOPED_TRACE(hostile.what);
    const fs::path history = folder / ("history" + hostile.bytes);
    std::ofstream(history) << "a file, not a folder";
    setenv("QUORVANE_HISTORY_DIR", history.c_str(), 1);
    const CliRun run =
        runCli({"receive", "--port", board.devicePath(), "-o", (folder / "out.eep").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    expectShown(run, hostile);
    EXPECT_NE(run.err.find("Warning: Board history not kept: "), std::string::npos) << run.err;
    fs::remove(history);
  }
}

// A fleet's board names and ports, through check and backup; the open error of each port.
TEST_F(TerminalRoadsTest, FleetNamesAndPorts) {
  setenv("QUORVANE_HISTORY_DIR", (folder / "history").c_str(), 1);
  for (const Hostile& hostile : HostileTexts) {
    if (!hostile.utf8) continue;
    SCOPED_TRACE(hostile.what);
    const fs::path fleet = folder / "fleet.toml";
    std::ofstream(fleet) << "[[board]]\nname = " << tomlString("hill" + hostile.bytes)
                         << "\nport = " << tomlString((folder / ("p" + hostile.bytes)).string())
                         << "\n";
    for (const char* command : {"check", "backup"}) {
      const CliRun run = runCli({"fleet", command, fleet.string()});
      expectTerminalSafe(run.out, "stdout");
      expectTerminalSafe(run.err, "stderr");
      if (hostile.bytes.find_first_of("\n\r\x1B\x07") != std::string::npos) {
        // The fleet file takes no control character: refused, with its line.
        EXPECT_EQ(run.exitCode, 3) << command << run.err;
        EXPECT_NE(run.err.find("holds a control character"), std::string::npos) << run.err;
        continue;
      }
      EXPECT_EQ(run.exitCode, 2) << command << run.err;
      expectShown(run, hostile);
      EXPECT_NE(run.out.find("hill" + hostile.shown), std::string::npos) << command << run.out;
      EXPECT_NE(
          run.out.find("Error opening " + terminalName(folder.string()) + "/p" + hostile.shown),
          std::string::npos)
          << command << run.out;
    }
  }
}

// What a board replies to the version query: refused, and shown escaped in the fleet's report
// and by version. A line end ends the reply, so those two are left out.
TEST_F(TerminalRoadsTest, BoardVersionReply) {
  setenv("QUORVANE_HISTORY", "off", 1);
  ControllerEmulator board;
  ASSERT_TRUE(board.start());
  const fs::path fleet = folder / "fleet.toml";
  std::ofstream(fleet) << "[[board]]\nname = \"hill\"\nport = " << tomlString(board.devicePath())
                       << "\n";
  for (const Hostile& hostile : HostileTexts) {
    if (hostile.bytes.find_first_of("\r\n") != std::string::npos) continue;
    SCOPED_TRACE(hostile.what);
    board.setVersionLine("VERSION 9" + hostile.bytes);
    const CliRun run = runCli({"fleet", "check", fleet.string()});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    expectTerminalSafe(run.out, "stdout");
    expectTerminalSafe(run.err, "stderr");
    EXPECT_NE(run.out.find("refused"), std::string::npos) << run.out;
    const CliRun version = runCli({"version", "--port", board.devicePath()});
    expectTerminalSafe(version.out, "stdout");
    expectTerminalSafe(version.err, "stderr");
  }
}

}  // namespace
