// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "history/HistoryFiles.h"
#include "image/EepromFile.h"
#include "image/EepromFileBackend.h"
#include "image/HexText.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t MaxSideFileSize = 64 * 1024;
// Names tried for one second before the history gives up: far more than programs at once.
constexpr int32_t NameAttempts = 1000;

std::string joined(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

// The record's newest time: its own, or a later one at which it was seen again.
HistoryClock::time_point lastSeen(const StoredRecord& record) {
  HistoryClock::time_point newest{};
  parseTimeStamp(record.name.stamp, newest);
  for (const std::string& seen : record.info.seen) {
    HistoryClock::time_point time{};
    if (parseTimeStamp(seen.substr(0, 16), time)) newest = std::max(newest, time);
  }
  return newest;
}

bool newerFirst(const StoredRecord& a, const StoredRecord& b) {
  if (recordNameBefore(b.name, a.name)) return true;
  if (recordNameBefore(a.name, b.name)) return false;
  return a.board < b.board;
}

bool writeFile(const std::string& path, const std::string& text, std::string& error) {
  if (replaceFileSafely(path.c_str(), text) == SaveOutcome::Saved) return true;
  error = path + ": " + lastSystemError();
  return false;
}

// Writes text into a side file, at its end (append) or in place of what it held. Not synced: the
// .eep's sync that follows a new one puts both names on disk, and a side file lost to a power cut
// loses only the version, the port and the times seen.
bool writeSideFile(const std::string& path, const std::string& text, std::ios::openmode mode,
                   std::string& error) {
  std::ofstream file(fs::path(path), std::ios::binary | mode);
  file << text;
  file.close();
  if (file) return true;
  error = path + ": " + lastSystemError();
  return false;
}

void removeRecord(const std::string& eepPath) {
  std::error_code ignored;
  fs::remove(fs::path(eepPath), ignored);
  fs::remove(fs::path(sideFilePath(eepPath)), ignored);
}

// Known are the bytes that the file's own records give, not the gaps between them.
void markKnownBytes(const std::string& eepPath, BoardState& state) {
  std::string text;
  if (!readDiskFile(eepPath.c_str(), MaxEepromFileSize, text)) return;
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    HexRecordScan scan;
    // One line alone: its data ends where the digits end, preceded by the bytes of its own.
    const size_t reach =
        parseHexRecords(std::string_view(text).substr(pos, end - pos), ImageSize, &scan).size() / 2;
    for (size_t a = reach - scan.recordBytes; a < reach; ++a) state.known[a] = 1;
    pos = end + 1;
  }
}

Kept failed(std::string error) {
  Kept kept;
  kept.error = std::move(error);
  return kept;
}

}  // namespace

std::string sideFilePath(const std::string& eepPath) {
  return eepPath.substr(0, eepPath.size() - 4) + ".info";
}

bool HistoryStore::load(const std::string& eepPath, StoredRecord& record) {
  const fs::path path(eepPath);
  if (!parseRecordFileName(path.filename().string(), record.name)) return false;
  std::string digits;
  if (!readEepromFile(eepPath.c_str(), ImageSize, digits)) return false;
  std::string side;
  if (readDiskFile(sideFilePath(eepPath).c_str(), MaxSideFileSize, side)) {
    record.info = parseRecordInfo(side);
  } else {
    record.info = RecordInfo{};
  }
  // The name says when and what; a side file lost or cut short cannot say otherwise.
  record.info.kind = record.name.kind;
  record.info.stamp = record.name.stamp;
  record.state = BoardState{};
  for (size_t a = 0; a < digits.size() / 2; ++a) {
    record.state.bytes[a] = static_cast<uint8_t>(hexToInt(digits.data() + 2 * a, 2));
  }
  markKnownBytes(eepPath, record.state);
  record.path = eepPath;
  record.board = path.parent_path().filename().string();
  return true;
}

std::vector<HistoryStore::RecordFile> HistoryStore::boardFiles(const std::string& board) const {
  std::vector<RecordFile> found;
  std::error_code error;
  for (fs::directory_iterator it(fs::path(root) / board, error), end; !error && it != end;
       it.increment(error)) {
    RecordFile file;
    if (parseRecordFileName(it->path().filename().string(), file.name)) {
      file.path = it->path().string();
      found.push_back(std::move(file));
    }
  }
  std::sort(found.begin(), found.end(), [](const RecordFile& a, const RecordFile& b) {
    return recordNameBefore(a.name, b.name);
  });
  return found;
}

std::vector<StoredRecord> HistoryStore::records(const std::string& boardFolder) const {
  std::vector<StoredRecord> all;
  std::error_code error;
  for (fs::directory_iterator it(fs::path(root), error), end; !error && it != end;
       it.increment(error)) {
    const std::string board = it->path().filename().string();
    if (!it->is_directory(error) || (!boardFolder.empty() && board != boardFolder)) continue;
    for (const RecordFile& file : boardFiles(board)) {
      StoredRecord record;
      if (load(file.path, record)) all.push_back(std::move(record));
    }
  }
  std::sort(all.begin(), all.end(), newerFirst);
  return all;
}

Kept HistoryStore::keep(const NewRecord& record, HistoryClock::time_point now) {
  const std::string board = boardFolderName(record.callSign);
  const std::string folder = joined(root, board);
  std::string error;
  if (!makePrivateFolder(folder, error)) return failed(error);
  const std::string stamp = timeStamp(now);

  const std::vector<RecordFile> earlier = boardFiles(board);
  // The board's newest record; a name another program has taken but not yet written is passed.
  StoredRecord previous;
  for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
    if (load(it->path, previous)) break;
    previous.path.clear();
  }
  if (!previous.path.empty() && previous.state.sameAs(record.state) &&
      previous.info.version == printableLine(record.version)) {
    if (!writeSideFile(sideFilePath(previous.path), seenLine(stamp, record.kind, record.port),
                       std::ios::app, error)) {
      return failed(error);
    }
    return Kept{KeepResult::Noted, previous.path, ""};
  }

  // A counter above every record of this second, so that the names keep the order of events.
  RecordName name{stamp, record.kind, 1};
  for (const RecordFile& other : earlier) {
    if (other.name.stamp == stamp) name.counter = std::max(name.counter, other.name.counter + 1);
  }
  std::string path;
  for (int32_t attempt = 0;; ++attempt, ++name.counter) {
    if (attempt == NameAttempts) return failed(folder + ": no free record name");
    path = joined(folder, recordFileName(name));
    const CreateResult created = createPrivateFile(path, error);
    if (created == CreateResult::Created) break;
    if (created == CreateResult::Failed) return failed(error);
  }

  RecordInfo info;
  info.kind = record.kind;
  info.stamp = stamp;
  info.version = record.version;
  info.port = record.port;
  info.written = record.written;
  // The side file first: a record whose .eep is complete has its side file too.
  const std::string side = sideFilePath(path);
  const bool complete = record.state.complete();
  const bool sideMade = createPrivateFile(side, error) != CreateResult::Failed;
  if (!sideMade || !writeSideFile(side, formatRecordInfo(info), std::ios::trunc, error) ||
      !writeFile(path, eepromFileText(record.state.bytes, complete ? nullptr : record.state.known),
                 error)) {
    removeRecord(path);
    return failed(error);
  }
  prune(board, now);
  return Kept{KeepResult::Written, path, ""};
}

void HistoryStore::prune(const std::string& board, HistoryClock::time_point now) const {
  const std::vector<RecordFile> found = boardFiles(board);
  // Up to KeptPerBoard records of the folder, none goes.
  if (static_cast<int32_t>(found.size()) <= KeptPerBoard) return;
  // A board is its call sign and its firmware: the newest KeptPerBoard of each version stay.
  std::map<std::string, int32_t> newerOfVersion;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    StoredRecord record;
    // One that cannot be read is left alone.
    if (!load(it->path, record)) continue;
    if (newerOfVersion[record.info.version]++ < KeptPerBoard) continue;
    // Seen again lately, it is recent too.
    if (now - lastSeen(record) > KeptAge) removeRecord(it->path);
  }
}
