// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "history/HistoryStore.h"
#include "image/EepromFile.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

const HistoryClock::time_point Noon = sys_days{2026y / December / 24} + 16h + 50min + 3s;

// The board with call sign DB0XYZ, all other bytes 0.
const char* const BoardFile =
    ":1000000000000000000000000000000000000000F0\r\n"
    ":1000100000000000000000000000000000000000E0\r\n"
    ":1000200044423058595A000000000000000000000F\r\n"
    ":0400300000000000CC\r\n"
    ":00000001FF\r\n";

NewRecord boardRecord(RecordKind kind = RecordKind::Received) {
  NewRecord record;
  record.kind = kind;
  const std::string callSign = "DB0XYZ";
  for (size_t i = 0; i < callSign.size(); ++i) {
    record.state.bytes[CallSignOffset + i] = static_cast<uint8_t>(callSign[i]);
  }
  for (uint8_t& known : record.state.known) known = 1;
  record.callSign = callSign;
  record.version = "VERSION 2.3.1";
  record.port = "COM1";
  return record;
}

// A record as an earlier run left it: the board above with byte 0 set, kept at time.
void plantRecord(const std::string& folder, HistoryClock::time_point time, uint8_t byte0,
                 const char* version = "VERSION 2.3.1") {
  NewRecord record = boardRecord();
  record.state.bytes[0] = byte0;
  const fs::path base = fs::path(folder) / "DB0XYZ" / timeStamp(time);
  fs::create_directories(base.parent_path());
  std::ofstream(base.string() + "-received.eep", std::ios::binary)
      << eepromFileText(record.state.bytes);
  std::ofstream(base.string() + "-received.info", std::ios::binary)
      << "kind: received\nversion: " << version << "\nport: COM1\n";
}

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("quorvane-history-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string root() const { return (dir / "history").string(); }
  std::vector<std::string> fileNames(const std::string& board) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "history" / board)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
};

TEST_F(HistoryStoreTest, ReceiveBecomesAPrivateEepFileWithItsSideFile) {
  HistoryStore store(root());
  const Kept kept = store.keep(boardRecord(), Noon);
  ASSERT_EQ(kept.result, KeepResult::Written) << kept.error;
  const fs::path eep = dir / "history/DB0XYZ/20261224T165003Z-received.eep";
  EXPECT_EQ(kept.path, eep.string());
  EXPECT_EQ(readText(eep), BoardFile);
  EXPECT_EQ(readText(dir / "history/DB0XYZ/20261224T165003Z-received.info"),
            "kind: received\ntime: 20261224T165003Z\nversion: VERSION 2.3.1\nport: COM1\n");
  EXPECT_EQ(modeOf(dir / "history"), 0700u);
  EXPECT_EQ(modeOf(dir / "history/DB0XYZ"), 0700u);
  EXPECT_EQ(modeOf(eep), 0600u);
  EXPECT_EQ(modeOf(dir / "history/DB0XYZ/20261224T165003Z-received.info"), 0600u);
  EXPECT_EQ(fileNames("DB0XYZ"), (std::vector<std::string>{"20261224T165003Z-received.eep",
                                                           "20261224T165003Z-received.info"}));
}

TEST_F(HistoryStoreTest, IdenticalRecordOnlyNotesItsTime) {
  HistoryStore store(root());
  ASSERT_EQ(store.keep(boardRecord(), Noon).result, KeepResult::Written);
  const Kept again = store.keep(boardRecord(RecordKind::BeforeSend), Noon + 1h);
  EXPECT_EQ(again.result, KeepResult::Noted);
  EXPECT_EQ(again.path, (dir / "history/DB0XYZ/20261224T165003Z-received.eep").string());
  EXPECT_EQ(fileNames("DB0XYZ").size(), 2u);
  const std::vector<StoredRecord> records = store.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].info.seen, std::vector<std::string>{"20261224T175003Z before-send COM1"});

  // What makes a record new: another byte, another version, a byte less known.
  NewRecord changed = boardRecord();
  changed.state.bytes[5] = 0x2C;
  NewRecord otherVersion = boardRecord();
  otherVersion.version = "VERSION 2.2.0";
  NewRecord partial = boardRecord();
  partial.state.known[0] = 0;
  int32_t minute = 0;
  for (const NewRecord& record : {changed, otherVersion, partial}) {
    EXPECT_EQ(store.keep(record, Noon + 2h + minutes{++minute}).result, KeepResult::Written);
  }
  EXPECT_EQ(store.records().size(), 4u);
}

TEST_F(HistoryStoreTest, RecordsOfOneSecondGetCountersInTheOrderTheyCame) {
  HistoryStore store(root());
  NewRecord first = boardRecord(RecordKind::BeforeSend);
  NewRecord second = boardRecord(RecordKind::AfterSend);
  second.state.bytes[1] = 1;
  NewRecord third = boardRecord();
  third.state.bytes[1] = 2;
  ASSERT_EQ(store.keep(first, Noon).result, KeepResult::Written);
  ASSERT_EQ(store.keep(second, Noon).result, KeepResult::Written);
  // Another program has just taken the next name and not yet written to it.
  std::ofstream(dir / "history/DB0XYZ/20261224T165003Z-received-3.eep").close();
  const Kept kept = store.keep(third, Noon);
  ASSERT_EQ(kept.result, KeepResult::Written);
  EXPECT_EQ(fs::path(kept.path).filename(), "20261224T165003Z-received-4.eep");
  std::vector<std::string> order;
  for (const StoredRecord& record : store.records()) {
    order.push_back(fs::path(record.path).filename().string());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"20261224T165003Z-received-4.eep",
                                             "20261224T165003Z-after-send-2.eep",
                                             "20261224T165003Z-before-send.eep"}));
}

TEST_F(HistoryStoreTest, WritersAtOnceKeepEveryRecord) {
  constexpr int Writers = 8;
  std::vector<std::thread> threads;
  std::vector<Kept> kept(Writers);
  for (int i = 0; i < Writers; ++i) {
    threads.emplace_back([this, i, &kept] {
      NewRecord record = boardRecord();
      record.state.bytes[0] = static_cast<uint8_t>(i);
      kept[static_cast<size_t>(i)] = HistoryStore(root()).keep(record, Noon);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<int> seen(Writers, 0);
  for (const StoredRecord& record : HistoryStore(root()).records()) {
    ++seen.at(record.state.bytes[0]);
  }
  for (int i = 0; i < Writers; ++i) {
    EXPECT_EQ(kept[static_cast<size_t>(i)].result, KeepResult::Written);
    EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << "writer " << i;
  }
}

TEST_F(HistoryStoreTest, IncompleteRecordHoldsOnlyTheKnownBytes) {
  NewRecord record = boardRecord(RecordKind::AfterSend);
  for (uint8_t& known : record.state.known) known = 0;
  record.state.bytes[5] = 0x3C;
  record.state.known[5] = 1;
  record.state.known[6] = 1;
  record.state.bytes[0x0F] = 0x11;  // a run that ends at a row's end
  record.state.known[0x0F] = 1;
  record.state.bytes[0x10] = 0x22;
  record.state.known[0x10] = 1;
  record.written = {5, 6, 0x0F, 0x10};
  HistoryStore store(root());
  const Kept kept = store.keep(record, Noon);
  ASSERT_EQ(kept.result, KeepResult::Written);
  EXPECT_EQ(readText(kept.path),
            ":020005003C00BD\r\n:01000F0011DF\r\n:0100100022CD\r\n:00000001FF\r\n");
  StoredRecord back;
  ASSERT_TRUE(HistoryStore::load(kept.path, back));
  EXPECT_TRUE(back.state.sameAs(record.state));
  EXPECT_FALSE(back.state.complete());
  EXPECT_EQ(back.info.written, record.written);
  EXPECT_EQ(back.board, "DB0XYZ");
  // Without its side file the record still knows which bytes it holds.
  fs::remove(sideFilePath(kept.path));
  StoredRecord bare;
  ASSERT_TRUE(HistoryStore::load(kept.path, bare));
  EXPECT_TRUE(bare.state.sameAs(record.state));
}

struct PruneCase {
  const char* what;
  int32_t count;          // records found before the new one, oldest first
  int32_t daysApart;      // between two of them
  int32_t daysBeforeNow;  // the newest of them
  size_t left;            // records left after the new one
};

TEST_F(HistoryStoreTest, PruningKeepsTheLastYearAndAtLeastFiftyOfTheBoard) {
  const PruneCase cases[] = {
      {"all within the year", 60, 1, 1, 61},
      {"one every 10 days: the newest 50", 60, 10, 0, 50},
      {"all two years old: the newest 50 with the new one", 60, 1, 730, 50},
      {"fewer than 50, however old", 20, 100, 3000, 21},
  };
  for (const PruneCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = (dir / c.what).string();
    for (int32_t i = 0; i < c.count; ++i) {
      const auto age = days{c.daysBeforeNow + (c.count - 1 - i) * c.daysApart};
      plantRecord(folder, Noon - age, static_cast<uint8_t>(i));
    }
    HistoryStore store(folder);
    NewRecord last = boardRecord();
    last.state.bytes[0] = 0xFF;
    ASSERT_EQ(store.keep(last, Noon).result, KeepResult::Written);
    const std::vector<StoredRecord> left = store.records();
    ASSERT_EQ(left.size(), c.left);
    EXPECT_EQ(left.front().state.bytes[0], 0xFF);  // the newest stays
    // What goes is the oldest.
    EXPECT_EQ(left.back().state.bytes[0], static_cast<uint8_t>(c.count + 1 - c.left));
  }
}

TEST_F(HistoryStoreTest, OnlyANewRecordPrunesAndARecordSeenLatelyStays) {
  for (int32_t i = 0; i < 55; ++i) {
    plantRecord(root(), Noon - days{800} + days{i}, static_cast<uint8_t>(i));
  }
  HistoryStore store(root());
  NewRecord repeat = boardRecord();
  repeat.state.bytes[0] = 54;
  EXPECT_EQ(store.keep(repeat, Noon).result, KeepResult::Noted);
  EXPECT_EQ(store.records().size(), 55u);
  // Old by its name but seen again today: it stays, beside the newest 50.
  const fs::path oldest = fs::path(root()) / "DB0XYZ" / "20241015T165003Z-received.info";
  std::ofstream(oldest, std::ios::app) << "seen: 20261224T160000Z received COM1\n";
  NewRecord fresh = boardRecord();
  fresh.state.bytes[0] = 0xFF;
  ASSERT_EQ(store.keep(fresh, Noon).result, KeepResult::Written);
  const std::vector<StoredRecord> left = store.records();
  ASSERT_EQ(left.size(), 51u);
  EXPECT_EQ(left.back().state.bytes[0], 0);
  EXPECT_EQ(left[left.size() - 2].state.bytes[0], 6);
}

TEST_F(HistoryStoreTest, PruningKeepsFiftyOfEachFirmwareOfTheBoard) {
  // Two years ago: 60 records of the old firmware, then 60 of the new one.
  for (int32_t i = 0; i < 120; ++i) {
    plantRecord(root(), Noon - days{900} + days{i}, static_cast<uint8_t>(i),
                i < 60 ? "VERSION 2.2.0" : "VERSION 2.3.1");
  }
  NewRecord last = boardRecord();
  last.state.bytes[0] = 0xFF;
  ASSERT_EQ(HistoryStore(root()).keep(last, Noon).result, KeepResult::Written);
  int32_t old = 0;
  int32_t current = 0;
  for (const StoredRecord& record : HistoryStore(root()).records()) {
    ++(record.info.version == "VERSION 2.2.0" ? old : current);
  }
  EXPECT_EQ(old, 50);
  EXPECT_EQ(current, 50);
}

TEST_F(HistoryStoreTest, HistoryThatCannotBeWrittenReportsWhy) {
  // A file where the board's folder would be.
  HistoryStore store(root());
  fs::create_directories(dir / "history");
  std::ofstream(dir / "history/DB0XYZ") << "x";
  const Kept kept = store.keep(boardRecord(), Noon);
  EXPECT_EQ(kept.result, KeepResult::Failed);
  EXPECT_NE(kept.error.find("DB0XYZ"), std::string::npos) << kept.error;
}

// Runs in a child: exits 0 when the read-only folder was refused with a reason and left empty.
[[noreturn]] void exitWithReadOnlyResult(const std::string& folder) {
  if (!makeFolderReadOnly(folder)) std::_Exit(2);
  const Kept kept = HistoryStore(folder).keep(boardRecord(), Noon);
  const bool empty = fs::is_empty(folder);
  std::_Exit(kept.result == KeepResult::Failed && !kept.error.empty() && empty ? 0 : 1);
}

TEST_F(HistoryStoreTest, ReadOnlyFolderIsRefusedAndLeftAsItWas) {
  const std::string folder = root();
  fs::create_directories(folder);
  EXPECT_EXIT(exitWithReadOnlyResult(folder), ::testing::ExitedWithCode(0), "");
}

}  // namespace
