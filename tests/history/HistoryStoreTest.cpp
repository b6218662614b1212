// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
  // With no umask to take bits away, the modes are the program's own.
  const mode_t umaskBefore = ::umask(0);
  const Kept kept = store.keep(boardRecord(), Noon);
  ::umask(umaskBefore);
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
  EXPECT_EQ(modeOf(dir / "history/DB0XYZ/index"), 0600u);
  EXPECT_EQ(fileNames("DB0XYZ"),
            (std::vector<std::string>{"20261224T165003Z-received.eep",
                                      "20261224T165003Z-received.info", "index", "lock"}));
  EXPECT_EQ(modeOf(dir / "history/DB0XYZ/lock"), 0600u);
}

TEST_F(HistoryStoreTest, IdenticalRecordOnlyNotesItsTime) {
  HistoryStore store(root());
  ASSERT_EQ(store.keep(boardRecord(), Noon).result, KeepResult::Written);
  const Kept again = store.keep(boardRecord(RecordKind::BeforeSend), Noon + 1h);
  EXPECT_EQ(again.result, KeepResult::Noted);
  EXPECT_EQ(again.path, (dir / "history/DB0XYZ/20261224T165003Z-received.eep").string());
  EXPECT_EQ(fileNames("DB0XYZ").size(), 4u);  // the record's two files, the index, the lock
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
  // Another program has just taken the next name (its side file) and not yet written to it.
  std::ofstream(dir / "history/DB0XYZ/20261224T165003Z-received-3.info").close();
  const Kept kept = store.keep(third, Noon);
  ASSERT_EQ(kept.result, KeepResult::Written);
  EXPECT_EQ(fs::path(kept.path).filename(), "20261224T165003Z-received-4.eep");
  std::vector<std::string> order;
  for (const StoredRecord& record : store.records()) {
    order.push_back(fs::path(record.path).filename().string());
  }
  EXPECT_EQ(order, (std::vector<std::string>{
                       "20261224T165003Z-received-4.eep", "20261224T165003Z-received-3.info",
                       "20261224T165003Z-after-send-2.eep", "20261224T165003Z-before-send.eep"}));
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

TEST_F(HistoryStoreTest, IncompleteRecordLivesInItsSideFileAlone) {
  NewRecord record = boardRecord(RecordKind::AfterSend);
  for (uint8_t& known : record.state.known) known = 0;
  record.state.bytes[5] = 0x3C;
  record.state.known[5] = 1;
  record.state.known[6] = 1;
  record.state.bytes[0x10] = 0x22;
  record.state.known[0x10] = 1;
  record.written = {5, 6, 0x10};
  record.callSign = "";
  HistoryStore store(root());
  const mode_t umaskBefore = ::umask(0);
  const Kept kept = store.keep(record, Noon);
  ::umask(umaskBefore);
  ASSERT_EQ(kept.result, KeepResult::Written) << kept.error;
  // No .eep: nothing that a program opens as a configuration.
  EXPECT_EQ(fileNames("unnamed"),
            (std::vector<std::string>{"20261224T165003Z-after-send.info", "index", "lock"}));
  EXPECT_EQ(kept.path, (dir / "history/unnamed/20261224T165003Z-after-send.info").string());
  EXPECT_EQ(modeOf(kept.path), 0600u);
  EXPECT_EQ(readText(kept.path),
            "kind: after-send\ntime: 20261224T165003Z\nversion: VERSION 2.3.1\nport: COM1\n"
            "written: 05 06 10\nbytes: 3: 05=3C 06=00 10=22\n");
  StoredRecord back;
  ASSERT_TRUE(HistoryStore::load(kept.path, back));
  EXPECT_EQ(back.condition, RecordCondition::Partial);
  EXPECT_TRUE(back.state.sameAs(record.state));
  EXPECT_EQ(back.info.written, record.written);
  EXPECT_EQ(back.board, "unnamed");
}

// What a record's files may hold, and how it is listed.
struct ConditionCase {
  const char* what;
  const char* eep;   // nullptr: no .eep
  const char* info;  // nullptr: no side file
  RecordCondition condition;
};

TEST_F(HistoryStoreTest, ARecordCutShortOrUnreadableIsDamagedNeverPartial) {
  const std::string whole = BoardFile;
  const std::string cut = whole.substr(0, whole.size() - 30);
  const std::string noEnd = whole.substr(0, whole.size() - 13);
  std::string flipped = whole;
  flipped[12] = '1';  // a digit of the first record: its checksum no longer holds
  const std::string legacy = ":020005003C00BD\r\n:00000001FF\r\n";
  const std::string sideFile = "kind: received\nversion: VERSION 2.3.1\n";
  const ConditionCase cases[] = {
      {"whole", whole.c_str(), sideFile.c_str(), RecordCondition::Whole},
      {"whole, side file lost", whole.c_str(), nullptr, RecordCondition::Whole},
      {"cut short in a line", cut.c_str(), sideFile.c_str(), RecordCondition::Damaged},
      {"cut short before the end record", noEnd.c_str(), sideFile.c_str(),
       RecordCondition::Damaged},
      {"a digit changed", flipped.c_str(), sideFile.c_str(), RecordCondition::Damaged},
      {"empty", "", sideFile.c_str(), RecordCondition::Damaged},
      {"no EEPROM file", "kind: received\n", sideFile.c_str(), RecordCondition::Damaged},
      {"bytes in the side file", nullptr, "kind: after-send\nbytes: 2: 05=3C 06=00\n",
       RecordCondition::Partial},
      {"bytes cut short", nullptr, "kind: after-send\nbytes: 2: 05=3C\n", RecordCondition::Damaged},
      {"bytes outside the block", nullptr, "kind: after-send\nbytes: 1: 34=00\n",
       RecordCondition::Damaged},
      {"a side file alone", nullptr, sideFile.c_str(), RecordCondition::Damaged},
      {"an earlier program's record of the bytes written", legacy.c_str(),
       "kind: after-send\nwritten: 05 06\n", RecordCondition::Partial},
      {"some bytes in a .eep, not the ones written", legacy.c_str(),
       "kind: after-send\nwritten: 05\n", RecordCondition::Damaged},
  };
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path board = dir / "history" / "DB0XYZ";
    fs::remove_all(board);
    fs::create_directories(board);
    const std::string kind =
        c.info != nullptr && std::string(c.info).find("after") != std::string::npos ? "after-send"
                                                                                    : "received";
    const fs::path stem = board / ("20261224T165003Z-" + kind);
    if (c.eep != nullptr) std::ofstream(stem.string() + ".eep", std::ios::binary) << c.eep;
    if (c.info != nullptr) std::ofstream(stem.string() + ".info", std::ios::binary) << c.info;
    const std::vector<StoredRecord> found = HistoryStore(root()).records();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].condition, c.condition) << found[0].damage;
    EXPECT_EQ(found[0].condition == RecordCondition::Damaged, !found[0].damage.empty());
  }
}

TEST_F(HistoryStoreTest, PruningNeverRemovesTheOnlyCopyOfAConfiguration) {
  // X 800 days ago, then 50 sends alternating between Y and Z, the last a year and a half ago;
  // then today's W. Y and Z are repeats: of them only the newest 49 with W stay (50 of the
  // firmware) and the first, older than a year, goes. X, however old, is the only X.
  HistoryStore store(root());
  auto withByte = [](uint8_t value) {
    NewRecord record = boardRecord(RecordKind::AfterSend);
    record.state.bytes[0x30] = value;
    return record;
  };
  const HistoryClock::time_point start = Noon - days{800};
  ASSERT_EQ(store.keep(withByte('X'), start).result, KeepResult::Written);
  for (int32_t i = 0; i < 50; ++i) {
    const Kept kept = store.keep(withByte(i % 2 == 0 ? 'Y' : 'Z'), start + days{200} + hours{i});
    ASSERT_EQ(kept.result, KeepResult::Written) << i;
  }
  ASSERT_EQ(store.keep(withByte('W'), Noon).result, KeepResult::Written);
  std::map<char, int32_t> left;
  for (const StoredRecord& record : store.records()) ++left[record.state.bytes[0x30]];
  EXPECT_EQ(left, (std::map<char, int32_t>{{'W', 1}, {'X', 1}, {'Y', 24}, {'Z', 25}}));
}

struct PruneCase {
  const char* what;
  int32_t count;          // records found before the new one, oldest first
  int32_t daysApart;      // between two of them
  int32_t daysBeforeNow;  // the newest of them
  int32_t contents;       // how many configurations they alternate between
  size_t left;            // records left after the new one
};

TEST_F(HistoryStoreTest, PruningRemovesRepeatsOlderThanAYearBeyondFiftyOfTheBoard) {
  const PruneCase cases[] = {
      {"all within the year", 60, 1, 1, 2, 61},
      {"one every 10 days: the newest 50", 60, 10, 0, 2, 50},
      {"all two years old: the newest 50 with the new one", 60, 1, 730, 2, 50},
      {"fewer than 50, however old", 20, 100, 3000, 2, 21},
      {"all two years old, each its own: every one stays", 60, 1, 730, 60, 61},
  };
  for (const PruneCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = (dir / c.what).string();
    auto ageOf = [&c](int32_t i) {
      return days{c.daysBeforeNow + (c.count - 1 - i) * c.daysApart};
    };
    for (int32_t i = 0; i < c.count; ++i) {
      plantRecord(folder, Noon - ageOf(i), static_cast<uint8_t>(i % c.contents));
    }
    HistoryStore store(folder);
    NewRecord last = boardRecord();
    last.state.bytes[0] = 0xFF;
    ASSERT_EQ(store.keep(last, Noon).result, KeepResult::Written);
    const std::vector<StoredRecord> left = store.records();
    ASSERT_EQ(left.size(), c.left);
    EXPECT_EQ(left.front().state.bytes[0], 0xFF);  // the newest stays
    // What goes is the oldest.
    const int32_t oldestLeft = c.count + 1 - static_cast<int32_t>(c.left);
    EXPECT_EQ(left.back().name.stamp, timeStamp(Noon - ageOf(oldestLeft)));
  }
}

TEST_F(HistoryStoreTest, OnlyANewRecordPrunesAndARecordSeenLatelyStays) {
  // 55 records of two configurations, 800 to 746 days old.
  for (int32_t i = 0; i < 55; ++i) {
    plantRecord(root(), Noon - days{800} + days{i}, static_cast<uint8_t>(i % 2));
  }
  HistoryStore store(root());
  NewRecord repeat = boardRecord();
  repeat.state.bytes[0] = 0;  // the newest one's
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
  EXPECT_EQ(left.back().name.stamp, "20241015T165003Z");
  EXPECT_EQ(left[left.size() - 2].name.stamp, timeStamp(Noon - days{800} + days{6}));
}

TEST_F(HistoryStoreTest, PruningKeepsFiftyOfEachFirmwareOfTheBoard) {
  // Two years ago: 60 records of the old firmware, then 60 of the new one, of two
  // configurations.
  for (int32_t i = 0; i < 120; ++i) {
    plantRecord(root(), Noon - days{900} + days{i}, static_cast<uint8_t>(i % 2),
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

// How many of the store's warnings name path.
long warningsNaming(const std::vector<std::string>& skipped, const fs::path& path) {
  const std::string start = path.string() + ": ";
  return std::count_if(skipped.begin(), skipped.end(),
                       [&](const std::string& line) { return line.starts_with(start); });
}

// The history's own files beside the board folders (the marker of its format and the temporary
// of its write, which another process may be making at that moment) are no stray entries.
TEST_F(HistoryStoreTest, TheHistorysOwnFilesBesideTheBoardsAreNotNamed) {
  HistoryStore store(root());
  ASSERT_EQ(store.keep(boardRecord(), Noon).result, KeepResult::Written);
  std::ofstream(dir / "history" / "format.~tmp0") << "half written";
  std::ofstream(dir / "history" / "stray.txt") << "mine";
  EXPECT_EQ(store.records().size(), 1u);
  const std::vector<std::string> skipped = store.takeSkipped();
  EXPECT_EQ(warningsNaming(skipped, dir / "history" / "format.~tmp0"), 0);
  EXPECT_EQ(warningsNaming(skipped, dir / "history" / "format"), 0);
  EXPECT_EQ(warningsNaming(skipped, dir / "history" / "stray.txt"), 1);
}

TEST_F(HistoryStoreTest, WhatIsNoRegularFileIsPassedOverAndNamedOnce) {
  HistoryStore store(root());
  ASSERT_EQ(store.keep(boardRecord(), Noon).result, KeepResult::Written);
  const fs::path board = dir / "history" / "DB0XYZ";
  const fs::path elsewhere = dir / "elsewhere.eep";
  std::ofstream(elsewhere, std::ios::binary) << BoardFile;
  // Record names taken by a FIFO, a link to a good record and a folder; a FIFO at a side file's
  // name beside a good .eep; a file that is no record; a board folder that is a link.
  ASSERT_EQ(::mkfifo((board / "20261224T160000Z-received.eep").c_str(), 0600), 0);
  fs::create_symlink(elsewhere, board / "20261224T160001Z-received.eep");
  fs::create_directory(board / "20261224T160002Z-received.eep");
  std::ofstream(board / "20261224T160003Z-received.eep", std::ios::binary) << BoardFile;
  ASSERT_EQ(::mkfifo((board / "20261224T160003Z-received.info").c_str(), 0600), 0);
  std::ofstream(board / "notes.txt") << "mine";
  fs::create_directory_symlink(board, dir / "history" / "DL0ABC");
  // The next names the store would take, FIFOs too: it must neither wait nor write there.
  for (const char* name : {"20261224T165004Z-received.eep", "20261224T165004Z-received.info",
                           "20261224T165004Z-received-2.info"}) {
    ASSERT_EQ(::mkfifo((board / name).c_str(), 0600), 0);
  }

  const std::vector<StoredRecord> found = store.records();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].path, (board / "20261224T160003Z-received.eep").string());
  EXPECT_TRUE(found[1].whole());
  const std::vector<std::string> skipped = store.takeSkipped();
  const std::vector<std::string> passed = {"20261224T160000Z-received.eep",
                                           "20261224T160001Z-received.eep",
                                           "20261224T160002Z-received.eep",
                                           "20261224T160003Z-received.info",
                                           "notes.txt",
                                           "20261224T165004Z-received.eep",
                                           "20261224T165004Z-received.info",
                                           "20261224T165004Z-received-2.info"};
  for (const std::string& name : passed) {
    EXPECT_EQ(warningsNaming(skipped, board / name), 1) << name;
  }
  EXPECT_EQ(warningsNaming(skipped, dir / "history" / "DL0ABC"), 1);
  // Named once: a second look says nothing new.
  store.records();
  EXPECT_TRUE(store.takeSkipped().empty());
  // Named by its path, a link is not read through either.
  StoredRecord viaLink;
  EXPECT_FALSE(store.loadPath((board / "20261224T160001Z-received.eep").string(), viaLink));

  NewRecord next = boardRecord();
  next.state.bytes[3] = 3;
  const Kept kept = store.keep(next, Noon + 1s);
  ASSERT_EQ(kept.result, KeepResult::Written) << kept.error;
  EXPECT_EQ(fs::path(kept.path).filename(), "20261224T165004Z-received-3.eep");
  // Through the link nothing is written: the board's folder is no folder of its own.
  NewRecord linked = boardRecord();
  linked.callSign = "DL0ABC";
  EXPECT_EQ(store.keep(linked, Noon).result, KeepResult::Failed);
}

TEST_F(HistoryStoreTest, ARecordDatedInTheFutureIsNeverTheNewest) {
  HistoryStore store(root());
  ASSERT_EQ(store.keep(boardRecord(), Noon).result, KeepResult::Written);
  NewRecord other = boardRecord();
  other.state.bytes[3] = 3;
  const HistoryClock::time_point ahead = Noon + days{2};
  ASSERT_EQ(store.keep(other, ahead).result, KeepResult::Written);
  // Read again today: the same as today's record, noted there, though a later one exists.
  const Kept again = store.keep(boardRecord(), Noon + 1h);
  EXPECT_EQ(again.result, KeepResult::Noted);
  EXPECT_EQ(fs::path(again.path).filename(), "20261224T165003Z-received.eep");
  const std::vector<StoredRecord> found = store.records("", Noon + 2h);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name.stamp, "20261224T165003Z");
  EXPECT_EQ(found[1].name.stamp, "20261226T165003Z");
  // Less than a day ahead is a clock's slack, not the future.
  EXPECT_FALSE(datedInFuture(found[1].name, ahead - 23h));
  EXPECT_TRUE(datedInFuture(found[1].name, ahead - 25h));
}

struct IndexDamage {
  const char* what;
  std::string text;  // "" removes it
};

TEST_F(HistoryStoreTest, TheIndexIsMadeAgainWhenMissingOrDamaged) {
  const fs::path index = dir / "history" / "DB0XYZ" / "index";
  const IndexDamage damages[] = {
      {"removed", ""},
      {"cut short", "quorvane board index 1\n20261224T165003Z-received 0123"},
      {"not an index", "hello\n"},
      {"naming a record that is gone",
       "quorvane board index 1\nfolder 00000000000000000000\n20200101T000000Z-received "
       "0123456789abcdef 20200101T000000Z VERSION 2.3.1\nend 1\n"},
  };
  for (const IndexDamage& damage : damages) {
    SCOPED_TRACE(damage.what);
    fs::remove_all(dir / "history");
    HistoryStore store(root());
    // Two records of one content and one of another.
    NewRecord first = boardRecord();
    NewRecord second = boardRecord();
    second.state.bytes[3] = 3;
    ASSERT_EQ(store.keep(first, Noon).result, KeepResult::Written);
    ASSERT_EQ(store.keep(second, Noon + 1min).result, KeepResult::Written);
    if (damage.text.empty()) {
      fs::remove(index);
    } else {
      std::ofstream(index, std::ios::binary | std::ios::trunc) << damage.text;
    }
    // The board's newest is still found by its content.
    EXPECT_EQ(store.keep(second, Noon + 2min).result, KeepResult::Noted);
    ASSERT_EQ(store.keep(first, Noon + 3min).result, KeepResult::Written);
    std::vector<IndexEntry> entries;
    uint64_t folderTime = 0;
    ASSERT_TRUE(parseIndex(readText(index), entries, folderTime));
    // The folder's time as the index was left: the folder is not listed while it holds.
    EXPECT_EQ(folderTime, static_cast<uint64_t>(
                              fs::last_write_time(index.parent_path()).time_since_epoch().count()));
    ASSERT_EQ(entries.size(), 3u);
    std::map<std::string, IndexEntry> byStem;
    for (const IndexEntry& entry : entries) byStem[entry.stem] = entry;
    const IndexEntry& a = byStem["20261224T165003Z-received"];
    const IndexEntry& b = byStem["20261224T165103Z-received"];
    const IndexEntry& c = byStem["20261224T165303Z-received"];
    EXPECT_EQ(a.hash, c.hash);
    EXPECT_NE(a.hash, b.hash);
    EXPECT_EQ(b.lastSeen, "20261224T165203Z");
    EXPECT_EQ(a.version, "VERSION 2.3.1");
  }
}

// In a child, with files limited to limitBytes: exits 0 when keeping record fails with a reason
// and leaves nothing in the board's folder, neither a record's file nor a temporary.
[[noreturn]] void exitWithHalfWrittenRecord(const std::string& folder, const NewRecord& record,
                                            unsigned long limitBytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
  const rlimit limited{static_cast<rlim_t>(limitBytes), RLIM_INFINITY};
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) std::_Exit(2);
  const Kept kept = HistoryStore(folder).keep(record, Noon);
  const fs::path board = fs::path(folder) / boardFolderName(record.callSign);
  // The folder's lock may stay: it holds nothing.
  bool empty = true;
  std::error_code error;
  for (fs::directory_iterator it(board, error), end; !error && it != end; it.increment(error))
    empty &= it->path().filename() == "lock";
  std::_Exit(kept.result == KeepResult::Failed && !kept.error.empty() && empty ? 0 : 1);
}

TEST_F(HistoryStoreTest, ARecordWhoseWriteFailsHalfWayLeavesNothing) {
  // The .eep is 169 bytes; a port name of 300 makes the side file the larger one.
  NewRecord whole = boardRecord();
  whole.port = std::string(300, 'p');
  NewRecord partial = boardRecord(RecordKind::AfterSend);
  std::fill(partial.state.known, partial.state.known + ImageSize, 0);
  partial.state.known[5] = 1;
  partial.written = {5};
  partial.port = whole.port;
  const struct {
    const char* what;
    const NewRecord& record;
    unsigned long limit;
  } cases[] = {
      {"the .eep cannot be written", whole, 100},
      {"the .eep is written, its side file cannot be", whole, 250},
      {"a partial record's side file cannot be written", partial, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "history");
    EXPECT_EXIT(exitWithHalfWrittenRecord(root(), c.record, c.limit), ::testing::ExitedWithCode(0),
                "");
  }
}

TEST_F(HistoryStoreTest, ARecordAddedBehindTheIndexsBackIsStillFound) {
  HistoryStore store(root());
  ASSERT_EQ(store.keep(boardRecord(), Noon).result, KeepResult::Written);
  // Another program's record, written as files, its index not told.
  NewRecord other = boardRecord();
  other.state.bytes[3] = 3;
  plantRecord(root(), Noon + 1min, 0);
  const fs::path planted = dir / "history/DB0XYZ/20261224T165103Z-received.eep";
  std::ofstream(planted, std::ios::binary | std::ios::trunc) << eepromFileText(other.state.bytes);
  // The same board read again is that newest record: only its time is noted.
  const Kept again = store.keep(other, Noon + 2min);
  EXPECT_EQ(again.result, KeepResult::Noted);
  EXPECT_EQ(again.path, planted.string());
}

}  // namespace

namespace {

// An earlier program's record of the bytes a send wrote, as a .eep of those bytes alone: on the
// history's first use its bytes move into its side file and the .eep goes, so that nothing opens
// it as a configuration. Whole records stay as they are; the folder is converted once.
TEST_F(HistoryStoreTest, AnEarlierProgramsPartialEepBecomesItsSideFileOnFirstUse) {
  const fs::path board = dir / "history" / "DB0XYZ";
  fs::create_directories(board);
  const fs::path partial = board / "20261224T165003Z-after-send";
  std::ofstream(partial.string() + ".eep", std::ios::binary)
      << ":020005003C00BD\r\n:00000001FF\r\n";
  std::ofstream(partial.string() + ".info", std::ios::binary)
      << "kind: after-send\nversion: VERSION 2.3.1\nport: COM1\nwritten: 05 06\n";
  plantRecord(root(), Noon - 1h, 7);

  const std::vector<StoredRecord> found = HistoryStore(root()).records();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].condition, RecordCondition::Partial);
  EXPECT_EQ(found[0].path, partial.string() + ".info");
  EXPECT_EQ(found[0].state.known[5] + found[0].state.known[6], 2);
  EXPECT_EQ(found[0].state.bytes[5], 0x3C);
  EXPECT_FALSE(fs::exists(partial.string() + ".eep"));
  const std::string side = readText(partial.string() + ".info");
  EXPECT_NE(side.find("\nbytes: 2: 05=3C 06=00\n"), std::string::npos) << side;
  EXPECT_NE(side.find("\nwritten: 05 06\n"), std::string::npos) << side;
  EXPECT_EQ(found[1].condition, RecordCondition::Whole);
  EXPECT_TRUE(fs::exists(found[1].path));
  EXPECT_EQ(readText(dir / "history" / "format"), "quorvane board history 2\n");

  // Once converted, the folder is not searched again: a .eep planted later stays (and still
  // never passes for a whole configuration).
  std::ofstream(partial.string() + "-2.eep", std::ios::binary)
      << ":020005003C00BD\r\n:00000001FF\r\n";
  std::ofstream(partial.string() + "-2.info", std::ios::binary)
      << "kind: after-send\nwritten: 05 06\n";
  const std::vector<StoredRecord> again = HistoryStore(root()).records();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_TRUE(fs::exists(partial.string() + "-2.eep"));
  EXPECT_EQ(again[0].condition, RecordCondition::Partial);
}

}  // namespace
