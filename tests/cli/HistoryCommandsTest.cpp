// SPDX-License-Identifier: GPL-3.0-or-later
// The board history of quorvane-cli: the program as a process against the emulator on a pty,
// the history in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "history/HistoryStore.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

namespace fs = std::filesystem;

// The record files in a board's folder, sorted by name.
std::vector<std::string> eepFilesOf(const fs::path& board) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(board, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".eep") names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool sameBlock(const uint8_t* bytes, const std::array<uint8_t, 256>& board) {
  return std::equal(bytes, bytes + ImageSize, board.begin());
}

class HistoryCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(emulator.start());
    port = emulator.devicePath();
    unsetenv("QUORVANE_HISTORY");
    setenv("QUORVANE_HISTORY_DIR", history().c_str(), 1);
  }
  void TearDown() override {
    setenv("QUORVANE_HISTORY", "off", 1);
    unsetenv("QUORVANE_HISTORY_DIR");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  std::string history() const { return (dir / "history").string(); }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  std::vector<StoredRecord> records() const { return HistoryStore(history()).records(); }
  // A copy of the board as a file, with the given changes.
  std::string changedFile(const std::string& name, const std::vector<std::string>& changes) {
    const std::string path = file(name);
    if (!fs::exists(file("board.eep"))) {
      EXPECT_EQ(runCli({"receive", "--port", port, "-o", file("board.eep")}).exitCode, 0);
    }
    fs::copy_file(file("board.eep"), path, fs::copy_options::overwrite_existing);
    std::vector<std::string> set{"set", path};
    set.insert(set.end(), changes.begin(), changes.end());
    EXPECT_EQ(runCli(set).exitCode, 0);
    return path;
  }

  const fs::path dir = makeTempDir("quorvane-cli-history-");
  ControllerEmulator emulator;
  std::string port;
};

TEST_F(HistoryCommandsTest, ReceiveLeavesItsRecordOnceForIdenticalReads) {
  const CliRun run = runCli({"receive", "--port", port, "-o", file("a.eep")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> files = eepFilesOf(fs::path(history()) / "DB0XYZ");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].ends_with("Z-received.eep")) << files[0];
  // The very file that receive -o writes.
  EXPECT_EQ(fileText(history() + "/DB0XYZ/" + files[0]), fileText(file("a.eep")));

  ASSERT_EQ(runCli({"show", "--port", port}).exitCode, 0);
  EXPECT_EQ(eepFilesOf(fs::path(history()) / "DB0XYZ"), files);
  ASSERT_EQ(records().size(), 1u);
  ASSERT_EQ(records()[0].info.seen.size(), 1u);
  EXPECT_TRUE(records()[0].info.seen[0].ends_with(" received " + port));
}

TEST_F(HistoryCommandsTest, SendLeavesBeforeAndAfterRecordsThatTheListShows) {
  const auto original = emulator.eeprom();
  const std::string changed = changedFile("changed.eep", {"timeout=1200"});
  fs::remove_all(history());  // the history of the send alone
  ASSERT_EQ(runCli({"send", "--port", port, changed}).exitCode, 0);
  const std::vector<StoredRecord> kept = records();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].name.kind, RecordKind::AfterSend);
  EXPECT_EQ(kept[1].name.kind, RecordKind::BeforeSend);
  EXPECT_TRUE(sameBlock(kept[1].state.bytes, original));
  EXPECT_TRUE(sameBlock(kept[0].state.bytes, emulator.eeprom()));
  EXPECT_EQ(kept[0].info.written, (std::vector<int32_t>{1, 2}));

  const CliRun list = runCli({"history", "--utc"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const std::string stamp0 = kept[0].name.stamp;
  const std::string time0 = stamp0.substr(0, 4) + "-" + stamp0.substr(4, 2) + "-" +
                            stamp0.substr(6, 2) + " " + stamp0.substr(9, 2) + ":" +
                            stamp0.substr(11, 2) + ":" + stamp0.substr(13, 2) + " UTC";
  const std::string expectedFirst =
      "   1  " + time0 + "  DB0XYZ     after-send   VERSION 2.3.1  1 parameter differs";
  EXPECT_NE(list.out.find(expectedFirst), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("before-send  VERSION 2.3.1  first record of the board"),
            std::string::npos)
      << list.out;

  // What the send changed, and the record before it against the board now.
  const CliRun diff = runCli({"history", "diff", "1"});
  EXPECT_EQ(diff.exitCode, 1);
  EXPECT_EQ(diff.out, "Timeout (1/10 s)                         1800 -> 1200 (1/10) s\n");
  EXPECT_EQ(runCli({"history", "diff", "2", "--port", port}).out, diff.out);
  EXPECT_EQ(runCli({"history", "diff", "1", changed}).exitCode, 0);
  EXPECT_EQ(runCli({"history", "diff", "1", "2"}).exitCode, 1);
}

TEST_F(HistoryCommandsTest, FailedSendRecordsOnlyTheConfirmedBytes) {
  const std::string changed = changedFile("changed.eep", {"timeout=1200", "announcement_time=200"});
  // The read first (the version and 52 bytes), the send's version and two writes; then the
  // board falls silent at the write of byte 7.
  EmulatorFaults faults;
  faults.silentAfter = 1 + 52 + 1 + 2;
  emulator.setFaults(faults);
  const CliRun run = runCli({"send", "--port", port, changed});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Sending to AVR failed at Byte 0x7!\n");
  emulator.setFaults({});
  const StoredRecord after = records()[0];
  EXPECT_EQ(after.name.kind, RecordKind::AfterSend);
  EXPECT_EQ(after.info.written, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(after.state.bytes[1], 0xB0);
  EXPECT_EQ(after.state.bytes[7], 100);  // the board's, not the file's 200
  EXPECT_TRUE(sameBlock(after.state.bytes, emulator.eeprom()));
}

TEST_F(HistoryCommandsTest, RestorePutsTheBoardBackByteForByte) {
  const auto original = emulator.eeprom();
  const std::string changed =
      changedFile("changed.eep", {"timeout=1200", "call_sign=DB0ABC", "cw=on", "dtmf_pin=9876"});
  ASSERT_EQ(runCli({"send", "--port", port, changed}).exitCode, 0);
  ASSERT_FALSE(sameBlock(emulator.eeprom().data(), original));
  // The board as first received: the newest record of DB0XYZ.
  const CliRun list = runCli({"history", "--board", "DB0XYZ"});
  ASSERT_EQ(list.exitCode, 0);
  const std::string ref = std::to_string(std::stoi(list.out.substr(list.out.find('\n') + 1)));
  const CliRun restore = runCli({"history", "restore", ref, "--port", port, "--verify"});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_EQ(restore.out,
            "Sending to AVR successful!\nReset executed\nBytes written: 10\n"
            "Verify successful: the board holds every byte of the file\n");
  EXPECT_TRUE(sameBlock(emulator.eeprom().data(), original));

  // By its file name too, and its show.
  const std::string name = fs::path(records()[1].path).filename().string();
  const CliRun show = runCli({"history", "show", name});
  EXPECT_EQ(show.exitCode, 0);
  EXPECT_NE(show.out.find("Morsekennung"), std::string::npos) << show.out;
}

TEST_F(HistoryCommandsTest, UnknownRecordsAndAHistoryTurnedOffAreSaid) {
  const CliRun unknown = runCli({"history", "show", "7"});
  EXPECT_EQ(unknown.exitCode, 3);
  EXPECT_EQ(unknown.err, "No record 7 in the board history (quorvane-cli history lists them)\n");
  EXPECT_EQ(runCli({"history", "restore", "x.eep", "--port", port}).exitCode, 3);
  EXPECT_EQ(runCli({"history", "path"}).out, history() + "\n");

  setenv("QUORVANE_HISTORY", "off", 1);
  ASSERT_EQ(runCli({"receive", "--port", port, "-o", file("a.eep")}).exitCode, 0);
  EXPECT_FALSE(fs::exists(history()));
  const CliRun path = runCli({"history", "path"});
  EXPECT_EQ(path.exitCode, 3);
  EXPECT_EQ(path.err, "The board history is off (QUORVANE_HISTORY=off)\n");
}

TEST_F(HistoryCommandsTest, TwoProgramsAtOnceKeepBothRecords) {
  ControllerEmulator second;
  auto board = second.eeprom();
  board[5] = 0x44;  // the same board, one byte apart
  second.setEeprom(board);
  ASSERT_TRUE(second.start());
  CliRun first;
  CliRun other;
  std::thread a([&] { first = runCli({"receive", "--port", port, "-o", file("a.eep")}); });
  std::thread b([&] {
    other = runCli({"receive", "--port", second.devicePath(), "-o", file("b.eep")});
  });
  a.join();
  b.join();
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(other.exitCode, 0) << other.err;
  const std::vector<StoredRecord> kept = records();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NE(kept[0].state.bytes[5], kept[1].state.bytes[5]);
}

// In a child: exits 0 when receive with a read-only history gives the result it gives without
// one, with one warning line.
[[noreturn]] void exitWithReceiveIntoReadOnlyHistory(const std::string& historyFolder,
                                                     const std::string& port,
                                                     const std::string& output) {
  if (!makeFolderReadOnly(historyFolder)) std::_Exit(2);
  const CliRun run = runCli({"receive", "--port", port, "-o", output});
  const bool warned = run.err.starts_with("Warning: Board history not kept: " + historyFolder) &&
                      std::count(run.err.begin(), run.err.end(), '\n') == 1;
  const bool same = run.exitCode == 0 && run.out == "Receiving from AVR successful!\n" &&
                    fs::file_size(output) == 169 && fs::is_empty(historyFolder);
  std::_Exit(warned && same ? 0 : 1);
}

TEST_F(HistoryCommandsTest, ReadOnlyHistoryChangesNoJobsResult) {
  fs::create_directories(history());
  EXPECT_EXIT(exitWithReceiveIntoReadOnlyHistory(history(), port, file("a.eep")),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
