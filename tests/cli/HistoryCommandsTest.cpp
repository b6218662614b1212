// SPDX-License-Identifier: GPL-3.0-or-later
// The board history of quorvane-cli: the program as a process against the emulator on a pty,
// the history in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "history/BoardIndex.h"
#include "history/HistoryStore.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

namespace fs = std::filesystem;

// The record files in a board's folder, sorted by name.
std::vector<std::string> eepFilesOf(const fs::path& board) {
  // The calls that take an error code make a missing or unreadable folder give an empty list
  // instead of an exception, which lets tests ask about folders that should not have records.
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(board, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".eep") names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Compares the first ImageSize bytes and ignores the rest of the 256-byte array, which is not part
// of the image. The pointer has to lead to at least that many bytes.
bool sameBlock(const uint8_t* bytes, const std::array<uint8_t, 256>& board) {
  return std::equal(bytes, bytes + ImageSize, board.begin());
}

// Runs the program against one emulator and looks at the outcome from three sides: its output, the
// emulator's bytes and command log, and the history read directly through HistoryStore. Each test
// gets a new temporary folder.
class HistoryCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(emulator.start());
    port = emulator.devicePath();
    // The variable is still "off" from the TearDown of an earlier test, and would keep the program
    // from recording anything.
    unsetenv("QUORVANE_HISTORY");
    setenv("QUORVANE_HISTORY_DIR", history().c_str(), 1);
  }
  void TearDown() override {
    setenv("QUORVANE_HISTORY", "off", 1);
    unsetenv("QUORVANE_HISTORY_DIR");
    std::error_code ignored;
    // With an error code a failed removal is passed over, so cleaning up does not turn into an
    // exception.
    fs::remove_all(dir, ignored);
  }

  std::string history() const { return (dir / "history").string(); }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  // Opens the store anew on each call, so it shows what programs have written since the last one.
  // The newest record comes first: index 0 here is record 1 on the command line.
  std::vector<StoredRecord> records() const { return HistoryStore(history()).records(); }
  // A copy of the board as a file, with the given changes.
  std::string changedFile(const std::string& name, const std::vector<std::string>& changes) {
    const std::string path = file(name);
    // The board is read once per test; later calls start from that same file even if the board has
    // changed since. The read also leaves a "received" record, which is why several tests clear
    // the history after calling this.
    if (!fs::exists(file("board.eep"))) {
      EXPECT_EQ(runCli({"receive", "--port", port, "-o", file("board.eep")}).exitCode, 0);
    }
    fs::copy_file(file("board.eep"), path, fs::copy_options::overwrite_existing);
    std::vector<std::string> set{"set", path};
    // The changes follow the path as separate arguments, in the form key=value. A failure here is
    // reported but does not stop the test that called.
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
  // Records are filed in a folder named by the call sign that the board holds, here the emulator's
  // DB0XYZ.
  const std::vector<std::string> files = eepFilesOf(fs::path(history()) / "DB0XYZ");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].ends_with("Z-received.eep")) << files[0];
  // The very file that receive -o writes.
  EXPECT_EQ(fileText(history() + "/DB0XYZ/" + files[0]), fileText(file("a.eep")));

  // show reads the board as well. Its bytes equal the newest record, so no second file appears and
  // the repeated read is noted under seen.
  ASSERT_EQ(runCli({"show", "--port", port}).exitCode, 0);
  EXPECT_EQ(eepFilesOf(fs::path(history()) / "DB0XYZ"), files);
  ASSERT_EQ(records().size(), 1u);
  ASSERT_EQ(records()[0].info.seen.size(), 1u);
  EXPECT_TRUE(records()[0].info.seen[0].ends_with(" received " + port));
}

TEST_F(HistoryCommandsTest, SendLeavesBeforeAndAfterRecordsThatTheListShows) {
  // Taken before the send, since the emulator's bytes change with it and the record of the state
  // before is compared with this copy.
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
  // The timeout goes from 1800, 0x0708, to 1200, 0x04B0. Both its bytes differ, at addresses 1 and
  // 2, and those are the only ones sent.
  EXPECT_EQ(kept[0].info.written, (std::vector<int32_t>{1, 2}));

  const CliRun list = runCli({"history", "--utc"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // The stamp is taken apart by position: four digits of year, two of month, two of day, one
  // separator at index 8 that is skipped, then two each of hour, minute and second.
  const std::string stamp0 = kept[0].name.stamp;
  const std::string time0 = stamp0.substr(0, 4) + "-" + stamp0.substr(4, 2) + "-" +
                            stamp0.substr(6, 2) + " " + stamp0.substr(9, 2) + ":" +
                            stamp0.substr(11, 2) + ":" + stamp0.substr(13, 2) + " UTC";
  // Two bytes were written, but the list counts parameters, so the row says one.
  const std::string expectedFirst =
      "   1  " + time0 + "  DB0XYZ     after-send   VERSION 2.3.1  1 parameter differs";
  EXPECT_NE(list.out.find(expectedFirst), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("before-send  VERSION 2.3.1  first record of the board"),
            std::string::npos)
      << list.out;

  // What the send changed, and the record before it against the board now.
  const CliRun diff = runCli({"history", "diff", "1"});
  // diff exits with 1 when something differs and 0 when nothing does. Given one number it compares
  // that record with the one before it.
  EXPECT_EQ(diff.exitCode, 1);
  EXPECT_EQ(diff.out, "Timeout (1/10 s)                         1800 -> 1200 (1/10) s\n");
  // Record 2 is the state before the send and the board now holds the state after it, so this
  // gives the same text as the diff of record 1.
  EXPECT_EQ(runCli({"history", "diff", "2", "--port", port}).out, diff.out);
  EXPECT_EQ(runCli({"history", "diff", "1", changed}).exitCode, 0);
  EXPECT_EQ(runCli({"history", "diff", "1", "2"}).exitCode, 1);
}

TEST_F(HistoryCommandsTest, FailedSendRecordsOnlyTheConfirmedBytes) {
  const std::string changed = changedFile("changed.eep", {"timeout=1200", "announcement_time=200"});
  // The read first (the version and 52 bytes), the send's version and two writes; then the
  // board falls silent at the write of byte 7.
  EmulatorFaults faults;
  // That makes 56 commands answered. The two writes are the timeout's bytes 1 and 2; the third
  // differing byte, 7, gets no answer. The fault is set after changedFile, whose own read of the
  // board needs an emulator that replies.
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
  // The unanswered write was not carried out, so a record built from the bytes read and the
  // confirmed writes equals the board as it is.
  EXPECT_TRUE(sameBlock(after.state.bytes, emulator.eeprom()));
}

// Changes the call sign as well, so that the record to restore lies under another board name than
// the one the board has at that moment.
TEST_F(HistoryCommandsTest, RestorePutsTheBoardBackByteForByte) {
  const auto original = emulator.eeprom();
  const std::string changed =
      changedFile("changed.eep", {"timeout=1200", "call_sign=DB0ABC", "cw=on", "dtmf_pin=9876"});
  ASSERT_EQ(runCli({"send", "--port", port, changed}).exitCode, 0);
  ASSERT_FALSE(sameBlock(emulator.eeprom().data(), original));
  // The board as first received: the newest record of DB0XYZ.
  const CliRun list = runCli({"history", "--board", "DB0XYZ"});
  ASSERT_EQ(list.exitCode, 0);
  // Skips the header line and takes the number at the start of the first row; stoi passes over the
  // leading blanks and stops behind the digits. The number is used without --board afterwards, so
  // a filtered list must show the same numbers as the full one.
  const std::string ref = std::to_string(std::stoi(list.out.substr(list.out.find('\n') + 1)));
  const CliRun restore = runCli({"history", "restore", ref, "--port", port, "--verify"});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  // Restore sends just the bytes that differ: two of the timeout, three letters of the call sign
  // (XYZ against ABC) and five for cw and the PIN, together 10.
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
  // Nothing has been recorded yet, so no number can be valid. The reference by file name below
  // fails with the same exit code.
  const CliRun unknown = runCli({"history", "show", "7"});
  EXPECT_EQ(unknown.exitCode, 3);
  EXPECT_EQ(unknown.err, "No record 7 in the board history (quorvane-cli history lists them)\n");
  EXPECT_EQ(runCli({"history", "restore", "x.eep", "--port", port}).exitCode, 3);
  EXPECT_EQ(runCli({"history", "path"}).out, history() + "\n");

  setenv("QUORVANE_HISTORY", "off", 1);
  ASSERT_EQ(runCli({"receive", "--port", port, "-o", file("a.eep")}).exitCode, 0);
  // Turned off, the history does not even get its folder, while the receive itself still succeeds.
  EXPECT_FALSE(fs::exists(history()));
  const CliRun path = runCli({"history", "path"});
  EXPECT_EQ(path.exitCode, 3);
  EXPECT_EQ(path.err, "The board history is off (QUORVANE_HISTORY=off)\n");
}

TEST_F(HistoryCommandsTest, TwoProgramsAtOnceKeepBothRecords) {
  ControllerEmulator second;
  auto board = second.eeprom();
  // The call sign stays the same, so both programs keep their record in the same folder at about
  // the same time. The differing byte keeps the second from counting as a repeat of the first.
  board[5] = 0x44;  // the same board, one byte apart
  second.setEeprom(board);
  ASSERT_TRUE(second.start());
  // Each thread fills its own result, and neither is looked at before both joins. The joins also
  // have to come before the ASSERT lines, because leaving the function with a thread still
  // joinable ends the process.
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
  // Which program finishes first is open, so the test asks only that the two records differ in
  // this byte.
  EXPECT_NE(kept[0].state.bytes[5], kept[1].state.bytes[5]);
}

// In a child: exits 0 when receive with a read-only history gives the result it gives without
// one, with one warning line.
[[noreturn]] void exitWithReceiveIntoReadOnlyHistory(const std::string& historyFolder,
                                                     const std::string& port,
                                                     const std::string& output) {
  // Exit code 2 sets a failed preparation apart from a wrong result, which gives 1. _Exit ends the
  // child at once, without running exit handlers copied from the test program.
  if (!makeFolderReadOnly(historyFolder)) std::_Exit(2);
  const CliRun run = runCli({"receive", "--port", port, "-o", output});
  const bool warned = run.err.starts_with("Warning: Board history not kept: " + historyFolder) &&
                      std::count(run.err.begin(), run.err.end(), '\n') == 1;
  // Besides the usual success message, the output file must have its full 169 bytes and the
  // history folder must stay empty, with no half-written file left in it.
  const bool same = run.exitCode == 0 && run.out == "Receiving from AVR successful!\n" &&
                    fs::file_size(output) == 169 && fs::is_empty(historyFolder);
  std::_Exit(warned && same ? 0 : 1);
}

TEST_F(HistoryCommandsTest, ReadOnlyHistoryChangesNoJobsResult) {
  // The folder has to exist before the child takes its write permission away; the check that it is
  // still empty needs it too.
  fs::create_directories(history());
  EXPECT_EXIT(exitWithReceiveIntoReadOnlyHistory(history(), port, file("a.eep")),
              ::testing::ExitedWithCode(0), "");
}

// The lines of text, without their ends.
std::vector<std::string> linesOf(const std::string& text) {
  // Unlike a split that needs a closing newline, this keeps a last line without one. A newline at
  // the very end adds no empty line, and empty text gives no lines.
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// What history show says of the partial record of the bytes 0 to 9 written and byte 10 not
// confirmed: the parameters by the form's labels, only the written bytes, no addresses.
void expectPartialShow(const CliRun& show) {
  EXPECT_EQ(show.exitCode, 0) << show.err;
  const std::vector<std::string> lines = linesOf(show.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Written: byte 0, Timeout (1/10 s), Ansagewiderholzeit (1/10 s), "
                      "Ansagesteuerzeit (1/10 s), Ansagezeit (1/10 s), Zeit bis Ansage (1/10 s)"),
            lines.end())
      << show.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Not confirmed (the board may hold the value before or the one sent): "
                      "Ereignisse bis Ansage"),
            lines.end())
      << show.out;
  EXPECT_NE(show.out.find("Only the written bytes are known:\nTimeout (1/10 s)"), std::string::npos)
      << show.out;
  EXPECT_EQ(show.out.find("Morsekennung"), std::string::npos) << show.out;
  EXPECT_EQ(show.out.find("0x"), std::string::npos) << show.out;
}

// After a restore of that partial record: bytes 0 to 9 as sent, every other byte as it was.
void expectWrittenBytesAlone(const std::array<uint8_t, 256>& board,
                             const std::array<uint8_t, 256>& sent,
                             const std::array<uint8_t, 256>& other) {
  for (int32_t a = 0; a < ImageSize; ++a) {
    EXPECT_EQ(board[a], a < 10 ? sent[a] : other[a]) << "address " << a;
  }
}

// The writes of an emulator's log, by their address; the log must hold no read.
std::vector<std::string> writesWithoutReads(const std::vector<std::string>& log) {
  std::vector<std::string> writes;
  for (const std::string& line : log) {
    if (line[0] == '!') writes.push_back(line.substr(0, 4));
    EXPECT_NE(line[0], '?') << line;
  }
  return writes;
}

TEST_F(HistoryCommandsTest, APartialRecordCannotPassForAWholeConfiguration) {
  const std::string changed = changedFile("changed.eep", {"timeout=1200"});
  fs::remove_all(history());
  const auto before = emulator.eeprom();
  // send --all reads nothing first: the version, the writes of bytes 0 to 9, then the write of
  // byte 10 is carried out but its OK is lost.
  EmulatorFaults faults;
  faults.silentAfter = 1 + 10;
  faults.takesLastSilently = true;
  emulator.setFaults(faults);
  const CliRun run = runCli({"send", "--port", port, "--all", changed});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Sending to AVR failed at Byte 0xA!\n");
  emulator.setFaults({});
  const std::vector<StoredRecord> kept = records();
  ASSERT_EQ(kept.size(), 1u);
  const StoredRecord& after = kept[0];
  // Nothing was read: filed as unnamed, with no .eep that a program would open.
  EXPECT_EQ(after.board, "unnamed");
  EXPECT_EQ(after.condition, RecordCondition::Partial);
  EXPECT_TRUE(eepFilesOf(fs::path(history()) / "unnamed").empty());
  EXPECT_EQ(after.info.written, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_EQ(after.info.unconfirmed.size(), 1u);
  EXPECT_EQ(after.info.unconfirmed[0].address, 10);

  // The record's file, given to send as a configuration, is refused: the board stays.
  const auto sentOnce = emulator.eeprom();
  const CliRun resend = runCli({"send", "--port", port, "--all", after.path});
  EXPECT_EQ(resend.exitCode, 3);
  EXPECT_EQ(resend.err, "Error on open of file: " + after.path + "\n");
  EXPECT_TRUE(sameBlock(sentOnce.data(), emulator.eeprom()));

  // show names the parameters by the form's labels, those written and the one not confirmed.
  expectPartialShow(runCli({"history", "show", "1"}));

  // restore sends those bytes alone: the others keep the board's values.
  emulator.setEeprom(before);
  auto other = before;
  other[1] = 0x11;
  other[40] = 0x5A;
  emulator.setEeprom(other);
  const CliRun restore = runCli({"history", "restore", "1", "--port", port});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  expectWrittenBytesAlone(emulator.eeprom(), sentOnce, other);

  // With --all the same bytes alone, each written, the board not read first.
  emulator.setEeprom(other);
  emulator.clearLog();
  const CliRun all = runCli({"history", "restore", after.path, "--port", port, "--all"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(writesWithoutReads(emulator.commandLog()),
            (std::vector<std::string>{
                "!00=", "!01=", "!02=", "!03=", "!04=", "!05=", "!06=", "!07=", "!08=", "!09="}));
  expectWrittenBytesAlone(emulator.eeprom(), sentOnce, other);
}

TEST_F(HistoryCommandsTest, TheListAndDiffCountAPartialRecordAlike) {
  // Keeps a whole record for the partial one to be compared with. It also writes board.eep, so
  // changedFile finds that file and does not read the board again.
  ASSERT_EQ(runCli({"receive", "--port", port, "-o", file("board.eep")}).exitCode, 0);
  const std::string changed = changedFile("changed.eep", {"timeout=1200"});
  // send --all breaks off after byte 44: the call sign is written, so the board is known.
  EmulatorFaults faults;
  // The version query and the writes of bytes 0 to 44 make 46 answered commands, so the write of
  // byte 45 is the first without a reply.
  faults.silentAfter = 1 + 45;
  emulator.setFaults(faults);
  EXPECT_EQ(runCli({"send", "--port", port, "--all", changed}).exitCode, 1);
  emulator.setFaults({});
  ASSERT_EQ(records().size(), 2u);
  ASSERT_EQ(records()[0].condition, RecordCondition::Partial);
  const CliRun list = runCli({"history"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // The bytes after 44 are unknown in this record. They do not count as differences, which leaves
  // the timeout as the only one.
  EXPECT_NE(list.out.find("DB0XYZ     after-send   VERSION 2.3.1  1 parameter differs; only the "
                          "written bytes known"),
            std::string::npos)
      << list.out;
  const CliRun diff = runCli({"history", "diff", "1"});
  EXPECT_EQ(diff.exitCode, 1);
  EXPECT_EQ(diff.out, "Timeout (1/10 s)                         1800 -> 1200 (1/10) s\n");
  // The partial record on the left: what it does not know counts as equal there too.
  const CliRun against = runCli({"history", "diff", "1", "2"});
  // The first reference gives the left value and the second the right one, so the partial record's
  // 1200 now stands before the arrow.
  EXPECT_EQ(against.exitCode, 1);
  EXPECT_EQ(against.out, "Timeout (1/10 s)                         1200 -> 1800 (1/10) s\n");
}

TEST_F(HistoryCommandsTest, AfterACallSignChangeDiffComparesWithWhatTheSendRead) {
  const std::string changed = changedFile("changed.eep", {"timeout=1200", "call_sign=DB0ABC"});
  fs::remove_all(history());
  ASSERT_EQ(runCli({"send", "--port", port, changed}).exitCode, 0);
  const std::vector<StoredRecord> kept = records();
  ASSERT_EQ(kept.size(), 2u);
  // The two records of one send land in different folders: the state after it under the new call
  // sign, the state before it under the old.
  EXPECT_EQ(kept[0].board, "DB0ABC");
  EXPECT_EQ(kept[1].board, "DB0XYZ");
  // DB0ABC has no earlier record in its own folder. The comparison therefore has to use what this
  // send read first, filed under DB0XYZ.
  const CliRun diff = runCli({"history", "diff", "1"});
  EXPECT_EQ(diff.exitCode, 1) << diff.err;
  EXPECT_EQ(diff.out,
            "Timeout (1/10 s)                         1800 -> 1200 (1/10) s\n"
            "Morsekennung                             DB0XYZ -> DB0ABC\n");
  const CliRun list = runCli({"history"});
  EXPECT_NE(list.out.find("DB0ABC     after-send   VERSION 2.3.1  2 parameters differ"),
            std::string::npos)
      << list.out;
  // The board's first record by itself has none before it.
  EXPECT_EQ(runCli({"history", "diff", "2"}).exitCode, 2);
}

TEST_F(HistoryCommandsTest, ARecordDatedInTheFutureIsFlaggedAndNeverTheNewest) {
  ASSERT_EQ(runCli({"receive", "--port", port, "-o", file("a.eep")}).exitCode, 0);
  // Kept aside to recognise the record by its path later, once a second one with a later date lies
  // beside it.
  const StoredRecord real = records()[0];
  // A copy with one byte changed, from a machine whose clock was far ahead.
  const fs::path board = fs::path(history()) / "DB0XYZ";
  auto bytes = emulator.eeprom();
  // Flips the lowest bit of the timeout: 1800 is 0x0708, so its low byte goes from 0x08 to 0x09
  // and the value becomes 1801.
  bytes[1] ^= 0x01;
  NewRecord future;
  std::copy(bytes.begin(), bytes.begin() + ImageSize, future.state.bytes);
  // Marks each byte of the image as known. A record with unknown bytes would count as partial and
  // be listed in another way.
  std::fill(future.state.known, future.state.known + ImageSize, 1);
  future.callSign = "DB0XYZ";
  future.version = "VERSION 2.3.1";
  future.port = port;
  const HistoryClock::time_point in2099 =
      std::chrono::sys_days{std::chrono::year{2099} / std::chrono::January / 1};
  ASSERT_EQ(HistoryStore(history()).keep(future, in2099).result, KeepResult::Written);
  // The same board read again repeats the real newest record: only its time is noted.
  ASSERT_EQ(runCli({"receive", "--port", port, "-o", file("b.eep")}).exitCode, 0);
  const std::vector<std::string> names = eepFilesOf(board);
  // Had the record of 2099 counted as the newest, this read would differ from it and add a third
  // file.
  EXPECT_EQ(names.size(), 2u);
  const CliRun list = runCli({"history", "--utc"});
  const std::vector<std::string> lines = linesOf(list.out);
  // The header and two rows. The future record stands last in spite of its later date, so number 1
  // remains the real one.
  ASSERT_EQ(lines.size(), 3u) << list.out;
  EXPECT_NE(lines[1].find("first record of the board; seen again 1x"), std::string::npos)
      << list.out;
  EXPECT_NE(lines[2].find("2099-01-01 00:00:00 UTC"), std::string::npos) << list.out;
  EXPECT_NE(lines[2].find("dated in the future; 1 parameter differs"), std::string::npos)
      << list.out;
  // restore 1 takes the real one.
  const CliRun show = runCli({"history", "show", "1"});
  EXPECT_NE(show.out.find("File: " + real.path), std::string::npos) << show.out;
}

TEST_F(HistoryCommandsTest, TheListShowsTheNewestTwentyInLocalTime) {
  HistoryStore store(history());
  // 16:50:03 UTC on that day, which is 17:50:03 in the zone set further down. The two lists at the
  // end must show one and the same moment in both ways.
  const HistoryClock::time_point noon =
      std::chrono::sys_days{std::chrono::year{2026} / std::chrono::December / 24} +
      std::chrono::hours{16} + std::chrono::minutes{50} + std::chrono::seconds{3};
  // Byte 0 differs from record to record, because identical contents would be noted as seen again
  // instead of written. Each record is an hour older than the one before it, so the one with i = 0
  // is the newest.
  for (int i = 0; i < 25; ++i) {
    NewRecord record;
    record.state.bytes[0] = static_cast<uint8_t>(i);
    std::fill(record.state.known, record.state.known + ImageSize, 1);
    record.callSign = "DB0XYZ";
    record.version = "VERSION 2.3.1";
    ASSERT_EQ(store.keep(record, noon - std::chrono::hours{i}).result, KeepResult::Written);
  }
  // rows leaves out the header line. err is the note about records not shown, which goes to
  // standard error and keeps the table on standard output free of it.
  struct ListCase {
    std::vector<std::string> arguments;
    size_t rows;
    const char* err;
  };
  // Twenty rows is the limit when none is given. The call sign of --board matches in either case,
  // and the note counts the 25 records that fit the filter.
  const ListCase cases[] = {
      {{"history"}, 20, "The newest 20 of 25 records (-n N or --all for more)\n"},
      {{"history", "-n", "3"}, 3, "The newest 3 of 25 records (-n N or --all for more)\n"},
      {{"history", "--all"}, 25, ""},
      {{"history", "--board", "db0xyz", "-n", "2"},
       2,
       "The newest 2 of 25 records (-n N or --all for more)\n"},
      {{"history", "-b", "DB0xyz", "--all"}, 25, ""},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(linesOf(run.out).size(), c.rows + 1) << run.out;
    EXPECT_EQ(run.err, c.err);
  }
  // A call sign without records gets a message of its own, with the folder that was searched.
  const CliRun nobody = runCli({"history", "--board", "DL0ABC"});
  EXPECT_EQ(nobody.err, "No records in " + history() + " of DL0ABC\n");
  // Local time with its zone, UTC on request; the newest first.
  setenv("TZ", "CET-1", 1);
  // In the notation of TZ, "CET-1" is a zone one hour ahead of UTC. The variable is inherited by
  // the three programs started here.
  const CliRun local = runCli({"history", "-n", "1"});
  const CliRun utc = runCli({"history", "-n", "1", "--utc"});
  const CliRun show = runCli({"history", "show", "1"});
  // Removed before the results are compared, so the zone does not carry over into later tests in
  // this process.
  unsetenv("TZ");
  EXPECT_EQ(linesOf(local.out)[0],
            "   #  Time                     Board      Kind         Version        Changes");
  // The first 31 characters cover the number, the date, the time and the zone with the blanks
  // after it; the columns from the board on are left out.
  EXPECT_EQ(linesOf(local.out)[1].substr(0, 31), "   1  2026-12-24 17:50:03 CET  ");
  EXPECT_EQ(linesOf(utc.out)[1].substr(0, 31), "   1  2026-12-24 16:50:03 UTC  ");
  EXPECT_NE(show.out.find("\nTime: 2026-12-24 17:50:03 CET\n"), std::string::npos) << show.out;
}

// In a child: exits 0 when a send with a read-only history, which would keep two records, gives
// its result with one warning line.
[[noreturn]] void exitWithSendIntoReadOnlyHistory(const std::string& historyFolder,
                                                  const std::string& port,
                                                  const std::string& file) {
  if (!makeFolderReadOnly(historyFolder)) std::_Exit(2);
  const CliRun run = runCli({"send", "--port", port, file});
  // Both the record before the send and the one after it cannot be kept, yet the text may hold a
  // single newline: the second failure must not repeat the warning.
  const bool warned = run.err.starts_with("Warning: Board history not kept: " + historyFolder) &&
                      std::count(run.err.begin(), run.err.end(), '\n') == 1;
  std::_Exit(warned && run.exitCode == 0 ? 0 : 1);
}

TEST_F(HistoryCommandsTest, ASendWithAReadOnlyHistoryWarnsOnce) {
  // The changed file is made while the history can still be written. Its read leaves a record, so
  // the folder is cleared and made again, empty, before the child locks it.
  const std::string changed = changedFile("changed.eep", {"timeout=1200"});
  fs::remove_all(history());
  fs::create_directories(history());
  EXPECT_EXIT(exitWithSendIntoReadOnlyHistory(history(), port, changed),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(HistoryCommandsTest, RestoreTakesItsOptionsAndRefusesADamagedRecord) {
  const auto original = emulator.eeprom();
  ASSERT_EQ(runCli({"receive", "--port", port, "-o", file("board.eep")}).exitCode, 0);
  // The record is named by its file and not by its number, since the name still means the same
  // record if a restore adds newer ones in front of it.
  const std::string name = fs::path(records()[0].path).filename().string();
  // Three bytes away from the record: both of the timeout and one at address 40. This is where the
  // count of 3 in the expected output comes from.
  auto other = original;
  other[1] = 0x11;
  other[2] = 0x22;
  other[40] = 0x5A;
  struct RestoreCase {
    std::vector<std::string> options;
    std::string out;
  };
  const RestoreCase cases[] = {
      {{}, "Sending to AVR successful!\nReset executed\nBytes written: 3\n"},
      {{"--verify"},
       "Sending to AVR successful!\nReset executed\nBytes written: 3\n"
       "Verify successful: the board holds every byte of the file\n"},
      // Every byte, the board not read first: no count of bytes written.
      {{"--all"}, "Sending to AVR successful!\nReset executed\n"},
      {{"--all", "--verify"},
       "Sending to AVR successful!\nReset executed\n"
       "Verify successful: the board holds every byte of the file\n"},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "no option" : c.options.back());
    // The restore of the case before has already repaired the board, so the differences are put in
    // again. Clearing the log makes the count of writes below belong to this case alone.
    emulator.setEeprom(other);
    emulator.clearLog();
    std::vector<std::string> arguments = {"history", "restore", name, "--port", port};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(sameBlock(emulator.eeprom().data(), original));
    // --all writes all 52 bytes; otherwise only the three that differ.
    const std::vector<std::string> log = emulator.commandLog();
    const auto writes = std::count_if(
        log.begin(), log.end(), [](const std::string& line) { return line.starts_with("!"); });
    const bool all = std::find(c.options.begin(), c.options.end(), "--all") != c.options.end();
    EXPECT_EQ(writes, all ? 52 : 3);
  }
  // Without --port there is no restore; a record that is damaged is refused, the board left.
  EXPECT_EQ(runCli({"history", "restore", name}).exitCode, 2);
  std::string text = fileText(records()[0].path);
  // Half of the file remains, enough to be found as a record but not to be read as a whole image.
  fs::resize_file(records()[0].path, text.size() / 2);
  // Sets the board apart from the recorded state, so bytes sent from the damaged record by mistake
  // would show in the last comparison.
  emulator.setEeprom(other);
  const CliRun damaged = runCli({"history", "restore", "1", "--port", port});
  EXPECT_EQ(damaged.exitCode, 3);
  EXPECT_EQ(damaged.err, "Record 1 is damaged: its .eep is cut short or no EEPROM file\n");
  EXPECT_TRUE(sameBlock(emulator.eeprom().data(), other));
}

TEST_F(HistoryCommandsTest, TheRecordBeforeIsTheSameBoardsNewestReadableOne) {
  HistoryStore store(history());
  const HistoryClock::time_point noon =
      std::chrono::sys_days{std::chrono::year{2026} / std::chrono::December / 24} +
      std::chrono::hours{12};
  // Makes a whole record in memory. The call sign goes both into the image and into the field
  // callSign, and is copied without its closing zero. The timeout's values stay below 256, so the
  // low byte at address 1 is enough.
  auto board = [](const char* callSign, uint8_t timeoutLow) {
    NewRecord record;
    std::fill(record.state.known, record.state.known + ImageSize, 1);
    std::memcpy(record.state.bytes + CallSignOffset, callSign, std::strlen(callSign));
    record.state.bytes[1] = timeoutLow;
    record.callSign = callSign;
    record.version = "VERSION 2.3.1";
    return record;
  };
  // DB0XYZ, then another board, then a record of DB0XYZ that is damaged, then DB0XYZ again
  // with its timeout changed from 100 to 200.
  ASSERT_EQ(store.keep(board("DB0XYZ", 100), noon).result, KeepResult::Written);
  ASSERT_EQ(store.keep(board("DL0ABC", 50), noon + std::chrono::minutes{1}).result,
            KeepResult::Written);
  // The returned path leads to the file just written, which is then cut to 40 bytes. It is
  // recorded as a whole record first and damaged only afterwards.
  const Kept broken = store.keep(board("DB0XYZ", 150), noon + std::chrono::minutes{2});
  ASSERT_EQ(broken.result, KeepResult::Written);
  fs::resize_file(broken.path, 40);
  ASSERT_EQ(store.keep(board("DB0XYZ", 200), noon + std::chrono::minutes{3}).result,
            KeepResult::Written);
  const CliRun list = runCli({"history", "--utc"});
  const std::vector<std::string> lines = linesOf(list.out);
  ASSERT_EQ(lines.size(), 5u) << list.out;
  // The newest record, timeout 200, is compared with the one of 100. The damaged record with 150
  // and the one of DL0ABC lie between them in time and are passed over.
  EXPECT_TRUE(lines[1].ends_with("  1 parameter differs")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with("  damaged: its .eep is cut short or no EEPROM file")) << lines[2];
  EXPECT_TRUE(lines[3].ends_with("  first record of the board")) << lines[3];
  EXPECT_TRUE(lines[4].ends_with("  first record of the board")) << lines[4];
  const CliRun diff = runCli({"history", "diff", "1"});
  EXPECT_EQ(diff.exitCode, 1);
  EXPECT_EQ(diff.out, "Timeout (1/10 s)                         100 -> 200 (1/10) s\n");
  // Record 3 is DL0ABC's only one and has nothing before it, which gives 2. Record 2 is itself
  // damaged, which gives 3.
  EXPECT_EQ(runCli({"history", "diff", "3"}).exitCode, 2);
  EXPECT_EQ(runCli({"history", "diff", "2"}).exitCode, 3);
}

TEST_F(HistoryCommandsTest, WhatARecordsSideFileSaysReachesTheTerminalEscaped) {
  ASSERT_EQ(runCli({"receive", "--port", port, "-o", file("a.eep")}).exitCode, 0);
  const fs::path board = fs::path(history()) / "DB0XYZ";
  const std::vector<std::string> files = eepFilesOf(board);
  ASSERT_EQ(files.size(), 1u);
  // A side file written by hand or by another program: its version and port hold ESC sequences
  // that would retitle the terminal and clear its screen.
  const fs::path info = board / (files[0].substr(0, files[0].size() - 4) + ".info");
  // The side file has the record's name with ".info" in place of the four characters ".eep". It is
  // edited as text, so the other lines stay as the program wrote them.
  std::string text = fileText(info.string());
  const std::string version = "version: VERSION 2.3.1";
  const size_t at = text.find(version);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, version.size(), "version: VERSION 2.3.1\x1B]0;x\x07\x1B[2J");
  const size_t portAt = text.find("port: ");
  ASSERT_NE(portAt, std::string::npos);
  // The position plus 6 lies just behind "port: ", so the sequence becomes the start of the value
  // and the key can still be read.
  text.insert(portAt + 6, "\x1B[2J");
  std::ofstream(info, std::ios::binary | std::ios::trunc) << text;
  // An index made before the edit might still hold the old text. Without it, the program has to go
  // back to the side file.
  fs::remove(board / "index");

  // Both ways of printing a record are tried, the row in the list and the full view, because each
  // writes the version to the terminal.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"history"}, std::vector<std::string>{"history", "show", "1"}}) {
    const CliRun run = runCli(command);
    EXPECT_EQ(run.out.find('\x1B'), std::string::npos) << command.back() << ": " << run.out;
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << command.back() << ": " << run.err;
    // The record is still listed and shown, its control bytes not passed on.
    EXPECT_NE(run.out.find("VERSION 2.3.1"), std::string::npos)
        << command.back() << ": " << run.out;
  }
}

}  // namespace

namespace {

// The index's record names, and the record files' names without extension, of a board folder.
std::vector<std::string> indexStems(const fs::path& board) {
  std::ifstream in(board / "index", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<IndexEntry> entries;
  uint64_t folderTime = 0;
  EXPECT_TRUE(parseIndex(text, entries, folderTime)) << text;
  std::vector<std::string> stems;
  for (const IndexEntry& entry : entries) stems.push_back(entry.stem);
  std::sort(stems.begin(), stems.end());
  return stems;
}

std::vector<std::string> recordStems(const fs::path& board) {
  std::vector<std::string> stems;
  for (const std::string& name : eepFilesOf(board))
    stems.push_back(name.substr(0, name.size() - 4));
  std::sort(stems.begin(), stems.end());
  return stems;
}

}  // namespace

// Ten programs, each on a board of its own that says the same call sign, five Receives each of
// another configuration, all at once: every record written is named in the index.
TEST_F(HistoryCommandsTest, TenWritersAtOnceLeaveAnIndexOfEveryRecord) {
  constexpr int Writers = 10;
  constexpr int Rounds = 5;
  std::vector<std::unique_ptr<ControllerEmulator>> boards;
  for (int w = 0; w < Writers; ++w) {
    boards.push_back(std::make_unique<ControllerEmulator>());
    ASSERT_TRUE(boards.back()->start());
  }
  std::vector<int> failures(Writers, 0);
  std::vector<std::thread> writers;
  for (int w = 0; w < Writers; ++w) {
    writers.emplace_back([&, w] {
      ControllerEmulator& board = *boards[w];
      for (int round = 0; round < Rounds; ++round) {
        auto bytes = board.eeprom();
        bytes[3] = static_cast<uint8_t>(w);
        bytes[4] = static_cast<uint8_t>(round);
        board.setEeprom(bytes);
        const std::string out = file("w" + std::to_string(w) + ".eep");
        failures[w] += runCli({"receive", "--port", board.devicePath(), "-o", out}).exitCode != 0;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(failures, std::vector<int>(Writers, 0));
  const fs::path board = fs::path(history()) / "DB0XYZ";
  const std::vector<std::string> stems = recordStems(board);
  EXPECT_EQ(stems.size(), static_cast<size_t>(Writers * Rounds));
  EXPECT_EQ(indexStems(board), stems);
}

// The path of libfaketime, "" when it is not installed (package faketime).
std::string fakeTimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1"}) {
    if (fs::exists(path)) return path;
  }
  return "";
}

// A clock set back an hour: the Receive after it is still the newest record, #1 of the list, and
// history restore 1 sends it.
TEST_F(HistoryCommandsTest, AClockSetBackKeepsTheNewestRecordFirst) {
  const std::string library = fakeTimeLibrary();
  if (library.empty()) GTEST_SKIP() << "libfaketime (package faketime) not found";
  ASSERT_EQ(runCli({"receive", "--port", port, "-o", file("a.eep")}).exitCode, 0);
  auto bytes = emulator.eeprom();
  bytes[1] ^= 0x40;  // Timeout 1800 becomes 1864
  emulator.setEeprom(bytes);
  // AddressSanitizer's runtime wants to come first: the preloaded clock comes first here.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = sanitizer != nullptr ? sanitizer : "";
  setenv("ASAN_OPTIONS", (asanOptions + ":verify_asan_link_order=0").c_str(), 1);
  setenv("LD_PRELOAD", library.c_str(), 1);
  setenv("FAKETIME", "-1h", 1);
  setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
  const CliRun back = runCli({"receive", "--port", port, "-o", file("b.eep")});
  unsetenv("LD_PRELOAD");
  unsetenv("FAKETIME");
  unsetenv("FAKETIME_DONT_FAKE_MONOTONIC");
  if (sanitizer != nullptr) {
    setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  ASSERT_EQ(back.exitCode, 0) << back.err;
  const std::vector<StoredRecord> kept = records();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].state.bytes[1], bytes[1]);
  EXPECT_EQ(kept[0].info.stamp, kept[1].info.stamp);  // the newest's second, the next counter
  EXPECT_EQ(kept[0].name.counter, 2);
  const CliRun show = runCli({"history", "show", "1"});
  EXPECT_NE(show.out.find("Timeout (1/10 s)                         1864"), std::string::npos)
      << show.out;
}
