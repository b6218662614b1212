// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryRecord.h"

// A record to keep: what is known of the board, and how it came to be known.
struct NewRecord {
  RecordKind kind = RecordKind::Received;
  BoardState state;
  std::string callSign;  // the board's, which names its folder
  std::string version;
  std::string port;
  std::vector<int32_t> written;  // after a send: the confirmed writes
};

// A record as the history folder holds it.
struct StoredRecord {
  std::string board;  // the folder's name
  std::string path;   // the .eep file
  RecordName name;
  RecordInfo info;
  BoardState state;
};

enum class KeepResult { Written, Noted, Failed };
struct Kept {
  KeepResult result = KeepResult::Failed;
  std::string path;   // the new record, or the earlier identical one whose time was noted
  std::string error;  // for Failed: what could not be written, and why
};

// Records of the last year, and at least this many of each board, survive pruning.
inline constexpr int32_t KeptPerBoard = 50;
inline constexpr std::chrono::days KeptAge{365};

// The board history in one folder: a folder per board, a .eep file and a side file per record.
class HistoryStore {
 public:
  explicit HistoryStore(std::string folder) : root(std::move(folder)) {}
  const std::string& folder() const { return root; }

  // Writes record as the board's newest, unless it repeats the board's newest record: then
  // only its time is noted there. Prunes the board's old records after a new one was written.
  Kept keep(const NewRecord& record, HistoryClock::time_point now);
  // Every record, newest first; only those in boardFolder when it is not "".
  std::vector<StoredRecord> records(const std::string& boardFolder = "") const;
  // A record by its .eep file; false when it cannot be read.
  static bool load(const std::string& eepPath, StoredRecord& record);

 private:
  struct RecordFile {
    RecordName name;
    std::string path;
  };
  // The board's record files by their names alone, oldest first; some may still be empty.
  std::vector<RecordFile> boardFiles(const std::string& board) const;
  void prune(const std::string& board, HistoryClock::time_point now) const;

  std::string root;
};

// The side file that belongs to a record's .eep file.
std::string sideFilePath(const std::string& eepPath);
