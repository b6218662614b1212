// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/BoardIndex.h"
#include "history/HistoryRecord.h"

// A record to keep: what is known of the board, and how it came to be known.
struct NewRecord {
  RecordKind kind = RecordKind::Received;
  BoardState state;
  std::string callSign;  // the board's, which names its folder ("" for "unnamed")
  std::string version;
  std::string port;
  std::vector<int32_t> written;               // after a send: the confirmed writes
  std::vector<UnconfirmedWrite> unconfirmed;  // after a send: writes whose OK never came
  // The observer's numbers: this record's, and the one whose state this one starts from (0: none).
  uint64_t id = 0;
  uint64_t basedOn = 0;
};

enum class RecordCondition {
  Whole,    // the 52 bytes, in its .eep
  Partial,  // only some bytes known, in its side file
  Damaged,  // its .eep cut short or no EEPROM file, or its bytes missing
};

// A record as the history folder holds it.
struct StoredRecord {
  std::string board;  // the folder's name
  std::string path;   // the .eep file, or the side file of a record that has none
  RecordName name;
  RecordInfo info;
  BoardState state;
  RecordCondition condition = RecordCondition::Whole;
  std::string damage;  // for Damaged: what is wrong with it
  bool whole() const { return condition == RecordCondition::Whole; }
};

// A record's files in its board folder, not yet read.
struct RecordEntry {
  std::string board;
  std::string folder;
  RecordName name;
  bool hasEep = false;
  bool hasInfo = false;
  std::string stemPath() const;  // folder/name without extension
};

enum class KeepResult { Written, Noted, Failed };
struct Kept {
  KeepResult result = KeepResult::Failed;
  std::string path;   // the new record, or the earlier identical one whose time was noted
  std::string error;  // for Failed: what could not be written, and why
};

// Repeats of a configuration from the last year, and at least this many records of each board
// and firmware, survive pruning; the newest record of every distinct configuration always does.
inline constexpr int32_t KeptPerBoard = 50;
inline constexpr std::chrono::days KeptAge{365};
// A record dated further ahead than this is "dated in the future": a clock was wrong.
inline constexpr std::chrono::hours FutureSlack{24};
// Largest record file and side file read.
inline constexpr size_t MaxRecordFileSize = 64 * 1024;

bool datedInFuture(const RecordName& name, HistoryClock::time_point now);

// The board history in one folder: a folder per board, a side file and (for a whole
// configuration) a .eep file per record, and an index per board.
class HistoryStore {
 public:
  explicit HistoryStore(std::string folder) : root(std::move(folder)) {}
  const std::string& folder() const { return root; }

  // Writes record as the board's newest, unless it repeats the board's newest record: then
  // only its time is noted there. Prunes the board's repeats after a new one was written.
  Kept keep(const NewRecord& record, HistoryClock::time_point now);

  // Every record's files, newest first, the ones dated in the future after all others; only
  // those in boardFolder (any case) when it is not "".
  std::vector<RecordEntry> entries(HistoryClock::time_point now,
                                   const std::string& boardFolder = "") const;
  // A record read; false when it is skipped (its file is no regular file).
  bool load(const RecordEntry& entry, StoredRecord& record) const;
  // Every record, read, in the order of entries.
  std::vector<StoredRecord> records(const std::string& boardFolder = "",
                                    HistoryClock::time_point now = HistoryClock::now()) const;
  // A record by its .eep or side file; false when it is none.
  bool loadPath(const std::string& path, StoredRecord& record) const;
  static bool load(const std::string& path, StoredRecord& record);

  // The files passed over since the last call, each named once: "path: why".
  std::vector<std::string> takeSkipped();

 private:
  // A board folder as a new record finds it: its records in their order and its index.
  struct BoardFolder {
    std::string board;
    std::string folder;
    // The records in the folder's order: all of them, or, where the index names the folder,
    // its newest ones.
    std::vector<RecordEntry> earlier;
    std::vector<IndexEntry> index;
    size_t indexSize = 0;  // the index file's size as read, when it names the folder; else 0
  };
  // The records pruning reads, each once, by their place in the index.
  struct PruneReads {
    const HistoryStore& store;
    std::string folder;
    std::vector<RecordName> names;
    std::unordered_map<size_t, StoredRecord> read;
    const StoredRecord* record(size_t i);
  };

  std::vector<RecordEntry> listedEntries(HistoryClock::time_point now,
                                         const std::string& boardFolder = "") const;
  std::vector<RecordEntry> boardEntries(const std::string& board) const;
  BoardFolder openBoard(const std::string& board, bool trustIndex,
                        HistoryClock::time_point now) const;
  // The board's newest readable record into previous; its place in the index (the index's size
  // when there is none).
  size_t newestRecord(const BoardFolder& opened, HistoryClock::time_point now,
                      StoredRecord& previous) const;
  Kept noteSeen(BoardFolder& opened, size_t previousAt, const StoredRecord& previous,
                const NewRecord& record, const std::string& stamp);
  std::string sideText(const NewRecord& record, const std::string& stamp) const;
  bool repeatToRemove(PruneReads& reads, size_t i, std::vector<size_t>& kept,
                      HistoryClock::time_point now) const;
  // Once per history folder: the records of an earlier program turned into today's form.
  void convertEarlierRecords(HistoryClock::time_point now) const;
  // The board's index as the folder holds it; false when it is missing or damaged.
  bool readIndex(const std::string& folder, std::vector<IndexEntry>& index, uint64_t& folderTime,
                 size_t* size = nullptr) const;
  // The index of the records found: stored where it names them, the others read.
  std::vector<IndexEntry> boardIndex(const std::vector<RecordEntry>& found,
                                     std::vector<IndexEntry> stored) const;
  void writeIndex(const std::string& folder, const std::vector<IndexEntry>& index) const;
  // The index's newest line added to the index as read; false when it must be written whole.
  bool appendToIndex(const BoardFolder& opened) const;
  void prune(std::vector<IndexEntry>& index, const std::string& folder,
             HistoryClock::time_point now) const;
  void skip(const std::string& path, const char* why) const;

  std::string root;
  std::map<uint64_t, std::string> keptPaths;  // the observer's record numbers, by record kept
  mutable bool converted = false;
  mutable std::set<std::string> named;
  mutable std::vector<std::string> skipped;
};

// The file in the history folder that says its records are in today's form.
inline constexpr const char* FormatFileName = "format";
inline constexpr const char* FormatText = "quorvane board history 2\n";

// The side file that belongs to a record's .eep file.
std::string sideFilePath(const std::string& eepPath);
