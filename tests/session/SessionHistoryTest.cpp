// SPDX-License-Identifier: GPL-3.0-or-later
// The window's transfers in the board history: a session on a fake window, the emulator on a pty,
// the history in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "image/EepromImage.h"
#include "session/CommandIds.h"
#include "tests/session/FakeWindow.h"
#include "tests/support/EmulatorOnPort.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int32_t TimeoutField = 1002;           // bytes 1 and 2: 1800 on the emulator
constexpr int32_t AnnouncementTimeField = 1006;  // bytes 7 and 8: 100

class SessionHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    ASSERT_NE(com1, nullptr);
    window.attach(session);
    session.start();
  }
  void TearDown() override {
    session.quit(window);
    eepromImage.close();
    setenv("QUORVANE_HISTORY", "off", 1);
    unsetenv("QUORVANE_HISTORY_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // Runs the menu command until the worker has finished codes codes and is idle.
  bool runCommand(int32_t id, uint32_t codes) {
    const uint32_t target = session.jobWorker().finishedCodes() + codes;
    session.command(id);
    return window.serveUntil([&] {
      return session.jobWorker().finishedCodes() >= target &&
             session.jobWorker().pendingCode() == JobCode::None;
    });
  }
  std::string history() const { return (dir / "history").string(); }
  std::vector<StoredRecord> records() const { return HistoryStore(history()).records(); }
  // Waits until the history holds count records; they are written on a thread of their own.
  // Until count records are there, each with its side file (which a whole record's .eep
  // precedes by a moment).
  bool recordsBecome(size_t count) {
    return window.serveUntil([&] {
      const std::vector<StoredRecord> found = records();
      return found.size() == count &&
             std::all_of(found.begin(), found.end(),
                         [](const StoredRecord& record) { return !record.info.port.empty(); });
    });
  }

  const std::filesystem::path dir = makeTempDir("quorvane-session-history-");
  // The history in the test's folder, the image fresh, no port but the emulator's.
  const bool prepared = [this] {
    unsetenv("QUORVANE_HISTORY");
    setenv("QUORVANE_HISTORY_DIR", (dir / "history").c_str(), 1);
    for (const char* variable : {"QUORVANE_COM2", "QUORVANE_COM3", "QUORVANE_COM4"})
      setenv(variable, "/nonexistent/quorvane-tty", 1);
    eepromImage.close();
    std::memset(eepromImage.bytes, 0, sizeof eepromImage.bytes);
    std::memset(eepromImage.changed, 0, sizeof eepromImage.changed);
    return true;
  }();
  std::unique_ptr<ControllerEmulator> com1 = emulatorOnPort("QUORVANE_COM1");
  FakeWindow window;
  Session session{window};
};

TEST_F(SessionHistoryTest, ReceiveAndSendUpdateLeaveTheBoardAsItIs) {
  EXPECT_EQ(session.historyFolder(), history());
  ASSERT_TRUE(runCommand(CommandId::Receive, 1));
  ASSERT_TRUE(recordsBecome(1));
  StoredRecord received = records()[0];
  EXPECT_EQ(received.board, "DB0XYZ");
  EXPECT_EQ(received.name.kind, RecordKind::Received);
  EXPECT_EQ(received.info.version, "VERSION 2.3.1");
  EXPECT_EQ(received.info.port, "COM1");
  EXPECT_TRUE(received.state.complete());
  const auto board = com1->eeprom();
  EXPECT_TRUE(std::equal(received.state.bytes, received.state.bytes + ImageSize, board.begin()));

  window.texts[TimeoutField] = "1200";
  ASSERT_TRUE(runCommand(CommandId::SendChanged, 2));  // the send and its reset
  ASSERT_TRUE(recordsBecome(2));
  const StoredRecord after = records()[0];
  EXPECT_EQ(after.name.kind, RecordKind::AfterSend);
  EXPECT_TRUE(after.state.complete());
  EXPECT_EQ(after.info.written, (std::vector<int32_t>{1, 2}));
  const auto now = com1->eeprom();
  EXPECT_EQ(now[1], 0xB0);
  EXPECT_TRUE(std::equal(after.state.bytes, after.state.bytes + ImageSize, now.begin()));

  // The same board read again: no new record, only its time noted.
  ASSERT_TRUE(runCommand(CommandId::Receive, 1));
  ASSERT_TRUE(window.serveUntil([&] { return !records()[0].info.seen.empty(); }));
  EXPECT_EQ(records().size(), 2u);
}

TEST_F(SessionHistoryTest, FailedSendRecordsOnlyTheConfirmedBytes) {
  ASSERT_TRUE(runCommand(CommandId::Receive, 1));
  EmulatorFaults faults;
  faults.errorAddresses = {7};
  com1->setFaults(faults);
  window.texts[TimeoutField] = "1200";          // bytes 1 and 2: written
  window.texts[AnnouncementTimeField] = "200";  // byte 7: refused
  ASSERT_TRUE(runCommand(CommandId::SendChanged, 1));
  ASSERT_EQ(window.status(), "Sending to AVR failed at Byte 0x7!");
  ASSERT_TRUE(recordsBecome(2));
  const StoredRecord after = records()[0];
  EXPECT_EQ(after.name.kind, RecordKind::AfterSend);
  EXPECT_EQ(after.info.written, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(after.state.complete());
  EXPECT_EQ(after.state.bytes[1], 0xB0);
  EXPECT_EQ(after.state.bytes[2], 0x04);
  EXPECT_EQ(after.state.bytes[7], 100);  // as the board still holds it
}

TEST_F(SessionHistoryTest, SendWithNothingReceivedKeepsOnlyWhatItWrote) {
  // The form as the start left it, one field changed.
  window.texts[TimeoutField] = "1200";
  window.texts[1026] = "DL0ABC";
  ASSERT_TRUE(runCommand(CommandId::SendChanged, 2));
  ASSERT_TRUE(recordsBecome(1));
  const StoredRecord after = records()[0];
  // Nothing was read: filed as "unnamed", not under the call sign the form meant to write.
  EXPECT_EQ(after.board, "unnamed");
  EXPECT_EQ(after.condition, RecordCondition::Partial);
  EXPECT_FALSE(after.state.complete());
  std::vector<int32_t> known;
  for (int32_t a = 0; a < ImageSize; ++a) {
    if (after.state.known[a] != 0) known.push_back(a);
  }
  EXPECT_EQ(known, after.info.written);
  const auto board = com1->eeprom();
  for (int32_t a : known) EXPECT_EQ(after.state.bytes[a], board[a]) << "address " << a;
}

TEST_F(SessionHistoryTest, HistoryThatCannotBeWrittenChangesNoJobsResult) {
  std::ofstream(history()) << "a file where the folder should be";
  ASSERT_TRUE(runCommand(CommandId::Receive, 1));
  EXPECT_EQ(window.status(), "Receiving from AVR successful!");
  EXPECT_EQ(window.texts[1026], "DB0XYZ");
  window.texts[TimeoutField] = "1200";
  ASSERT_TRUE(runCommand(CommandId::SendChanged, 2));
  EXPECT_EQ(window.status(), "Reset executed");
  EXPECT_EQ(com1->eeprom()[1], 0xB0);
}

}  // namespace
