// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "history/HistoryFiles.h"
#include "history/RecordText.h"

namespace fs = std::filesystem;

namespace {

// Names tried for one second before the history gives up: far more than programs at once.
constexpr int32_t NameAttempts = 1000;
// A board's index: about 70 bytes a record.
constexpr size_t MaxIndexSize = 16 * 1024 * 1024;
// Records remembered by the observer's numbers, for the "before:" of a send's record.
constexpr size_t KeptPathsRemembered = 16;

std::string joined(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

std::string stemOf(const RecordName& name) {
  const std::string file = recordFileName(name);
  return file.substr(0, file.size() - 4);
}

// Files of the history's own making that are no record: the index and temporaries of a write.
bool isHousekeeping(const std::string& name) {
  return name == IndexFileName || name == LockFileName || name.find(".~tmp") != std::string::npos;
}

// The record's newest time: its own, or a later one at which it was seen again.
std::string lastSeenStamp(const StoredRecord& record) {
  HistoryClock::time_point newest{};
  parseTimeStamp(record.name.stamp, newest);
  for (const std::string& seen : record.info.seen) {
    HistoryClock::time_point time{};
    if (seenTime(seen, time)) newest = std::max(newest, time);
  }
  return timeStamp(newest);
}

bool newerFirst(const RecordEntry& a, const RecordEntry& b) {
  if (recordNameBefore(b.name, a.name)) return true;
  if (recordNameBefore(a.name, b.name)) return false;
  return a.board < b.board;
}

void removeRecord(const std::string& stemPath) {
  std::error_code ignored;
  fs::remove(fs::path(stemPath + ".eep"), ignored);
  fs::remove(fs::path(stemPath + ".info"), ignored);
}

// The folder's last change in the file system's ticks, as a bit pattern; 0 when it cannot be
// had.
uint64_t folderTimeOf(const std::string& folder) {
  std::error_code error;
  const fs::file_time_type time = fs::last_write_time(fs::path(folder), error);
  if (error) return 0;
  return static_cast<uint64_t>(time.time_since_epoch().count());
}

// The records at the end of an index, as the folder's listing would give them: those dated in
// the future, those of the newest second and one before them: all that the search for the
// newest record and the next name need, however long the index.
std::vector<RecordEntry> tailEntriesOf(const std::vector<IndexEntry>& index,
                                       const std::string& board, const std::string& folder,
                                       HistoryClock::time_point now) {
  std::vector<RecordEntry> found;
  std::string newest;
  for (auto it = index.rbegin(); it != index.rend(); ++it) {
    RecordEntry record;
    if (!parseRecordFileName(it->stem + ".eep", record.name)) continue;
    const bool future = datedInFuture(record.name, now);
    if (!future && newest.empty()) newest = record.name.stamp;
    const bool older = !future && record.name.stamp != newest;
    record.board = board;
    record.folder = folder;
    record.hasEep = record.hasInfo = true;
    found.push_back(std::move(record));
    if (older) break;
  }
  std::reverse(found.begin(), found.end());
  return found;
}

Kept failed(std::string error) {
  Kept kept;
  kept.error = std::move(error);
  return kept;
}

// Two records hold the same content: the same bytes known, the same values there.
bool sameContent(const StoredRecord& a, const StoredRecord& b) {
  return a.condition == b.condition && a.state.sameAs(b.state);
}

// What a record's .eep and side file say, as far as they hold.
void readRecord(const std::string& eepText, bool hasEep, StoredRecord& record) {
  if (hasEep) {
    BoardState state;
    const bool parsed = parseRecordFileText(eepText, state);
    std::vector<int32_t> known;
    for (int32_t a = 0; a < ImageSize; ++a) {
      if (state.known[a] != 0) known.push_back(a);
    }
    record.state = state;
    if (parsed && state.complete()) {
      record.condition = RecordCondition::Whole;
    } else if (parsed && record.info.kind == RecordKind::AfterSend && !known.empty() &&
               known == record.info.written) {
      // An earlier program's record of only the bytes written, in a .eep of those alone.
      record.condition = RecordCondition::Partial;
    } else {
      record.condition = RecordCondition::Damaged;
      record.damage = "its .eep is cut short or no EEPROM file";
      record.state = BoardState{};
    }
  } else if (record.info.hasBytes && !record.info.bytesDamaged) {
    record.condition = RecordCondition::Partial;
    record.state = record.info.bytes;
  } else {
    record.condition = RecordCondition::Damaged;
    record.damage =
        record.info.hasBytes ? "its bytes are cut short or unreadable" : "its .eep is missing";
  }
}

}  // namespace

bool datedInFuture(const RecordName& name, HistoryClock::time_point now) {
  HistoryClock::time_point time{};
  return parseTimeStamp(name.stamp, time) && time > now + FutureSlack;
}

std::string RecordEntry::stemPath() const {
  return joined(folder, stemOf(name));
}

std::string sideFilePath(const std::string& eepPath) {
  return eepPath.substr(0, eepPath.size() - 4) + ".info";
}

void HistoryStore::skip(const std::string& path, const char* why) const {
  if (named.insert(path).second) skipped.push_back(path + ": " + why);
}

std::vector<std::string> HistoryStore::takeSkipped() {
  std::vector<std::string> lines;
  lines.swap(skipped);
  return lines;
}

std::vector<RecordEntry> HistoryStore::boardEntries(const std::string& board) const {
  const std::string folder = joined(root, board);
  // Each record file by its name without extension: 1 a .eep, 2 a side file, 4 a .eep that is
  // no regular file (the record passed over whole).
  std::vector<std::pair<std::string, int>> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (isHousekeeping(name)) continue;
    const bool eep = name.ends_with(".eep");
    const bool side = name.ends_with(".info");
    if (!eep && !side) {
      skip(it->path().string(), "not a record of the board history, skipped");
      continue;
    }
    // The type as the folder's listing gives it: no stat of its own, no link followed.
    std::error_code typeError;
    const bool regular = !it->is_symlink(typeError) && it->is_regular_file(typeError);
    if (!regular) skip(it->path().string(), "not a regular file, skipped");
    if (!regular && !eep) continue;
    name.resize(name.size() - (eep ? 4 : 5));
    files.emplace_back(std::move(name), !regular ? 4 : eep ? 1 : 2);
  }
  std::sort(files.begin(), files.end());
  std::vector<RecordEntry> found;
  for (size_t i = 0; i < files.size();) {
    int kinds = 0;
    size_t next = i;
    for (; next < files.size() && files[next].first == files[i].first; ++next) {
      kinds |= files[next].second;
    }
    RecordEntry entry;
    if (!parseRecordFileName(files[i].first + ".eep", entry.name)) {
      for (size_t k = i; k < next; ++k) {
        const char* extension = files[k].second == 2 ? ".info" : ".eep";
        skip(joined(folder, files[k].first + extension),
             "not a record of the board history, skipped");
      }
    } else if ((kinds & 4) == 0) {
      entry.board = board;
      entry.folder = folder;
      entry.hasEep = (kinds & 1) != 0;
      entry.hasInfo = (kinds & 2) != 0;
      found.push_back(std::move(entry));
    }
    i = next;
  }
  std::stable_sort(found.begin(), found.end(), [](const RecordEntry& a, const RecordEntry& b) {
    return recordNameBefore(a.name, b.name);
  });
  return found;
}

std::vector<RecordEntry> HistoryStore::entries(HistoryClock::time_point now,
                                               const std::string& boardFolder) const {
  convertEarlierRecords(now);
  return listedEntries(now, boardFolder);
}

std::vector<RecordEntry> HistoryStore::listedEntries(HistoryClock::time_point now,
                                                     const std::string& boardFolder) const {
  std::vector<RecordEntry> all;
  std::error_code error;
  for (fs::directory_iterator it(fs::path(root), error), end; !error && it != end;
       it.increment(error)) {
    const std::string board = it->path().filename().string();
    std::error_code typeError;
    if (board == FormatFileName || isHousekeeping(board)) continue;  // the marker, or its write
    if (it->is_symlink(typeError) || !it->is_directory(typeError)) {
      skip(it->path().string(), "not a board folder, skipped");
      continue;
    }
    if (!boardFolder.empty() && !sameBoardName(board, boardFolder)) continue;
    std::vector<RecordEntry> found = boardEntries(board);
    all.insert(all.end(), found.begin(), found.end());
  }
  // The newest first; one dated in the future is never the newest.
  std::stable_partition(all.begin(), all.end(),
                        [now](const RecordEntry& e) { return !datedInFuture(e.name, now); });
  const auto future = std::find_if(
      all.begin(), all.end(), [now](const RecordEntry& e) { return datedInFuture(e.name, now); });
  std::sort(all.begin(), future, newerFirst);
  std::sort(future, all.end(), newerFirst);
  return all;
}

bool HistoryStore::load(const RecordEntry& entry, StoredRecord& record) const {
  record = StoredRecord{};
  record.name = entry.name;
  record.board = entry.board;
  const std::string stem = entry.stemPath();
  std::string side;
  if (entry.hasInfo) {
    const FileRead read = readHistoryFile(stem + ".info", MaxRecordFileSize, side);
    if (read == FileRead::Read) {
      record.info = parseRecordInfo(side);
    } else if (read == FileRead::NotRegular || read == FileRead::TooLarge) {
      skip(stem + ".info", read == FileRead::TooLarge ? "too large for a side file, skipped"
                                                      : "not a regular file, skipped");
    }
  }
  // The name says when and what; a side file lost or cut short cannot say otherwise.
  record.info.kind = record.name.kind;
  record.info.stamp = record.name.stamp;
  std::string eep;
  bool hasEep = entry.hasEep;
  if (hasEep) {
    const FileRead read = readHistoryFile(stem + ".eep", MaxRecordFileSize, eep);
    if (read == FileRead::NotRegular) {
      skip(stem + ".eep", "not a regular file, skipped");
      return false;
    }
    if (read == FileRead::Missing) hasEep = false;  // removed meanwhile
    if (read == FileRead::TooLarge || read == FileRead::Failed) eep.clear();
  }
  if (!hasEep && !entry.hasInfo) return false;
  readRecord(eep, hasEep, record);
  record.path = stem + (hasEep ? ".eep" : ".info");
  return true;
}

bool HistoryStore::loadPath(const std::string& path, StoredRecord& record) const {
  const fs::path file(path);
  const std::string name = file.filename().string();
  const bool eep = name.ends_with(".eep");
  if (!eep && !name.ends_with(".info")) return false;
  RecordEntry entry;
  const std::string stem = name.substr(0, name.size() - (eep ? 4 : 5));
  if (!parseRecordFileName(stem + ".eep", entry.name)) return false;
  entry.folder = file.parent_path().string();
  entry.board = file.parent_path().filename().string();
  std::error_code error;
  entry.hasEep = fs::symlink_status(fs::path(entry.stemPath() + ".eep"), error).type() !=
                 fs::file_type::not_found;
  entry.hasInfo = fs::symlink_status(fs::path(entry.stemPath() + ".info"), error).type() !=
                  fs::file_type::not_found;
  return load(entry, record);
}

bool HistoryStore::load(const std::string& path, StoredRecord& record) {
  return HistoryStore("").loadPath(path, record);
}

std::vector<StoredRecord> HistoryStore::records(const std::string& boardFolder,
                                                HistoryClock::time_point now) const {
  std::vector<StoredRecord> all;
  for (const RecordEntry& entry : entries(now, boardFolder)) {
    StoredRecord record;
    if (load(entry, record)) all.push_back(std::move(record));
  }
  return all;
}

bool HistoryStore::readIndex(const std::string& folder, std::vector<IndexEntry>& index,
                             uint64_t& folderTime, size_t* size) const {
  std::string text;
  if (readHistoryFile(joined(folder, IndexFileName), MaxIndexSize, text) == FileRead::Read &&
      parseIndex(text, index, folderTime)) {
    if (size != nullptr) *size = text.size();
    return true;
  }
  index.clear();
  folderTime = 0;
  return false;
}

std::vector<IndexEntry> HistoryStore::boardIndex(const std::vector<RecordEntry>& found,
                                                 std::vector<IndexEntry> stored) const {
  // The common case: the index names the folder's records, in their order.
  if (stored.size() == found.size() && std::equal(stored.begin(), stored.end(), found.begin(),
                                                  [](const IndexEntry& e, const RecordEntry& r) {
                                                    return e.stem == stemOf(r.name);
                                                  })) {
    return stored;
  }
  std::unordered_map<std::string, const IndexEntry*> byStem;
  for (const IndexEntry& entry : stored) byStem.emplace(entry.stem, &entry);
  std::vector<IndexEntry> index;
  for (const RecordEntry& entry : found) {
    const std::string stem = stemOf(entry.name);
    if (const auto it = byStem.find(stem); it != byStem.end()) {
      index.push_back(*it->second);
      continue;
    }
    // Not in the index: read it, unless it cannot say what it holds.
    StoredRecord record;
    if (!load(entry, record) || record.condition == RecordCondition::Damaged) continue;
    index.push_back({stem, contentHash(record.state), lastSeenStamp(record), record.info.version});
  }
  return index;
}

namespace {

// Writes the folder's time into the index where it stands: a file written in place changes no
// folder's time, so the index then holds the time of the folder with every file it names.
bool noteFolderTime(const std::string& folder, const std::string& path) {
  const uint64_t time = folderTimeOf(folder);
  if (time == 0) return false;
  std::fstream file(fs::path(path), std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(IndexFolderTimeOffset));
  file << folderTimeText(time);
  return static_cast<bool>(file.flush());
}

}  // namespace

void HistoryStore::writeIndex(const std::string& folder,
                              const std::vector<IndexEntry>& index) const {
  // The index can be made again from the records: a failure to write it costs only time.
  const std::string path = joined(folder, IndexFileName);
  std::string error;
  if (replacePrivateFile(path, formatIndex(index, 0), error)) noteFolderTime(folder, path);
}

bool HistoryStore::appendToIndex(const BoardFolder& opened) const {
  // The new record's line in place of the old end line, then the new end line: the index is
  // written only as far as it grows, whatever the board's number of records. Cut short by a
  // crash, it is no whole index, and is made again from the records.
  if (opened.indexSize == 0 || opened.index.empty()) return false;
  const size_t before = opened.index.size() - 1;
  const std::string oldEnd = "end " + std::to_string(before) + "\n";
  if (opened.indexSize < oldEnd.size()) return false;
  const std::string path = joined(opened.folder, IndexFileName);
  std::fstream file(fs::path(path), std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(opened.indexSize - oldEnd.size()));
  file << formatIndexLine(opened.index.back()) << "end " << opened.index.size() << "\n";
  return file.flush() && noteFolderTime(opened.folder, path);
}

namespace {

// The board's folder, made when missing; never a link to one elsewhere.
bool readyFolder(const std::string& folder, std::string& error) {
  if (!makePrivateFolder(folder, error)) return false;
  std::error_code typeError;
  if (fs::is_directory(fs::symlink_status(folder, typeError))) return true;
  error = folder + ": not a folder";
  return false;
}

// The name of a new record of the board: the clock's second, or, when the clock stands behind
// the board's newest record (set back by less than FutureSlack), that record's second; the
// counter above every record of that second. So a clock set back never files a new record
// before an older one.
RecordName orderedName(const std::vector<RecordEntry>& earlier, RecordKind kind,
                       HistoryClock::time_point now) {
  RecordName name{timeStamp(now), kind, 1};
  for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
    if (datedInFuture(it->name, now)) continue;
    name.stamp = std::max(name.stamp, it->name.stamp);
    break;
  }
  for (const RecordEntry& other : earlier) {
    if (other.name.stamp == name.stamp)
      name.counter = std::max(name.counter, other.name.counter + 1);
  }
  return name;
}

// Whether record says no more than previous, the board's newest: then only its time is noted.
bool repeatsNewest(const StoredRecord& previous, const NewRecord& record) {
  const RecordCondition condition =
      record.state.complete() ? RecordCondition::Whole : RecordCondition::Partial;
  return !previous.path.empty() && previous.condition == condition &&
         previous.state.sameAs(record.state) &&
         previous.info.version == printableLine(record.version) &&
         previous.info.unconfirmed.empty() && record.unconfirmed.empty();
}

// A record's files under a free name from name on: a whole record takes its name with its
// .eep, flushed to the disk, then adds its side file; a partial one takes it with its side
// file, which holds its bytes. Each file appears whole. The stem taken, or "" with error.
std::string publishRecord(const std::string& folder, RecordName& name, const NewRecord& record,
                          const std::string& sideText, std::string& error) {
  const bool whole = record.state.complete();
  std::error_code typeError;
  for (int32_t attempt = 0;; ++attempt, ++name.counter) {
    if (attempt == NameAttempts) {
      error = folder + ": no free record name";
      return "";
    }
    const std::string stem = joined(folder, stemOf(name));
    const std::string other = stem + (whole ? ".info" : ".eep");
    if (fs::symlink_status(other, typeError).type() != fs::file_type::not_found) continue;
    const CreateResult created =
        whole ? publishPrivateFile(stem + ".eep", recordFileText(record.state), true, error)
              : publishPrivateFile(stem + ".info", sideText, true, error);
    if (created == CreateResult::Failed) return "";
    if (created == CreateResult::Exists) continue;
    // A program that took the other file of the name meanwhile keeps it; this one moves on.
    if (!whole && fs::symlink_status(other, typeError).type() != fs::file_type::not_found) {
      std::error_code ignored;
      fs::remove(stem + ".info", ignored);
      continue;
    }
    if (whole &&
        publishPrivateFile(stem + ".info", sideText, false, error) == CreateResult::Failed) {
      removeRecord(stem);
      return "";
    }
    return stem;
  }
}

}  // namespace

HistoryStore::BoardFolder HistoryStore::openBoard(const std::string& board, bool trustIndex,
                                                  HistoryClock::time_point now) const {
  BoardFolder opened;
  opened.board = board;
  opened.folder = joined(root, board);
  // While the folder's time is the one the index noted, the index names every record there:
  // the folder need not be listed. Without the folder's lock no index is trusted.
  uint64_t indexedTime = 0;
  size_t indexSize = 0;
  const bool indexRead = readIndex(opened.folder, opened.index, indexedTime, &indexSize);
  if (trustIndex && indexRead && indexedTime > 0 && indexedTime == folderTimeOf(opened.folder)) {
    opened.earlier = tailEntriesOf(opened.index, board, opened.folder, now);
    opened.indexSize = indexSize;
  } else {
    opened.earlier = boardEntries(board);
    opened.index = boardIndex(opened.earlier, std::move(opened.index));
  }
  return opened;
}

size_t HistoryStore::newestRecord(const BoardFolder& opened, HistoryClock::time_point now,
                                  StoredRecord& previous) const {
  // One not yet written, damaged or dated in the future is passed. The index holds the records
  // in the folder's order, those that say what they hold.
  const std::vector<IndexEntry>& index = opened.index;
  auto indexed = index.rbegin();
  for (auto it = opened.earlier.rbegin(); it != opened.earlier.rend() && indexed != index.rend();
       ++it) {
    if (indexed->stem != stemOf(it->name)) continue;
    ++indexed;
    if (datedInFuture(it->name, now)) continue;
    if (load(*it, previous) && previous.condition != RecordCondition::Damaged) {
      return static_cast<size_t>(index.rend() - indexed);
    }
    previous.path.clear();
  }
  return index.size();
}

Kept HistoryStore::noteSeen(BoardFolder& opened, size_t previousAt, const StoredRecord& previous,
                            const NewRecord& record, const std::string& stamp) {
  std::string error;
  const std::string side =
      previous.path.ends_with(".eep") ? sideFilePath(previous.path) : previous.path;
  const std::string line = seenLine(stamp, record.kind, record.port);
  if (!appendToFile(side, line, error) &&
      createPrivateFile(side, error, line) != CreateResult::Created) {
    return failed(error);
  }
  if (previousAt < opened.index.size()) {
    opened.index[previousAt].lastSeen = std::max(opened.index[previousAt].lastSeen, stamp);
    writeIndex(opened.folder, opened.index);
  }
  keptPaths[record.id] = previous.path;
  return Kept{KeepResult::Noted, previous.path, ""};
}

std::string HistoryStore::sideText(const NewRecord& record, const std::string& stamp) const {
  RecordInfo info;
  info.kind = record.kind;
  info.stamp = stamp;
  info.version = record.version;
  info.port = record.port;
  info.written = record.written;
  info.unconfirmed = record.unconfirmed;
  if (const auto it = keptPaths.find(record.basedOn);
      record.basedOn != 0 && it != keptPaths.end()) {
    const fs::path before(it->second);
    info.before = before.parent_path().filename().string() + "/" + before.filename().string();
  }
  info.hasBytes = !record.state.complete();
  info.bytes = record.state;
  return formatRecordInfo(info);
}

Kept HistoryStore::keep(const NewRecord& record, HistoryClock::time_point now) {
  const std::string board = boardFolderName(record.callSign);
  std::string error;
  if (!readyFolder(joined(root, board), error)) return failed(error);
  convertEarlierRecords(now);
  // One program at a time reads and writes the board's index.
  const FolderLock lock(joined(root, board));
  BoardFolder opened = openBoard(board, lock.locked(), now);
  RecordName name = orderedName(opened.earlier, record.kind, now);
  StoredRecord previous;
  const size_t previousAt = newestRecord(opened, now, previous);
  if (repeatsNewest(previous, record))
    return noteSeen(opened, previousAt, previous, record, name.stamp);

  const std::string stem =
      publishRecord(opened.folder, name, record, sideText(record, name.stamp), error);
  if (stem.empty()) return failed(error);
  const std::string dataPath = stem + (record.state.complete() ? ".eep" : ".info");
  keptPaths[record.id] = dataPath;
  if (keptPaths.size() > KeptPathsRemembered) keptPaths.erase(keptPaths.begin());

  opened.index.push_back(
      {stemOf(name), contentHash(record.state), name.stamp, printableLine(record.version)});
  const size_t indexed = opened.index.size();
  prune(opened.index, opened.folder, now);
  if (opened.index.size() != indexed || !appendToIndex(opened))
    writeIndex(opened.folder, opened.index);
  return Kept{KeepResult::Written, dataPath, ""};
}

namespace {

// The index's positions, newest first.
std::vector<size_t> newestFirst(const std::vector<RecordName>& names) {
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return recordNameBefore(names[b], names[a]); });
  return order;
}

}  // namespace

const StoredRecord* HistoryStore::PruneReads::record(size_t i) {
  if (const auto it = read.find(i); it != read.end()) return &it->second;
  RecordEntry entry;
  entry.folder = folder;
  entry.board = fs::path(folder).filename().string();
  entry.name = names[i];
  entry.hasEep = entry.hasInfo = true;
  StoredRecord loaded;
  if (!store.load(entry, loaded)) return nullptr;
  return &read.emplace(i, std::move(loaded)).first->second;
}

bool HistoryStore::repeatToRemove(PruneReads& reads, size_t i, std::vector<size_t>& kept,
                                  HistoryClock::time_point now) const {
  // A repeat by its hash: read it and the records it may repeat, and their times again.
  const StoredRecord* candidate = reads.record(i);
  if (candidate == nullptr || candidate->condition == RecordCondition::Damaged) return false;
  const bool repeats = std::any_of(kept.begin(), kept.end(), [&](size_t k) {
    const StoredRecord* newer = reads.record(k);
    return newer != nullptr && sameContent(*candidate, *newer);
  });
  if (!repeats) {
    kept.push_back(i);  // another content with the same hash
    return false;
  }
  HistoryClock::time_point seen{};
  parseTimeStamp(lastSeenStamp(*candidate), seen);
  return now - seen > KeptAge;
}

void HistoryStore::prune(std::vector<IndexEntry>& index, const std::string& folder,
                         HistoryClock::time_point now) const {
  if (static_cast<int32_t>(index.size()) <= KeptPerBoard) return;
  // Only a record last seen over a year ago can go; stamps sort as their times do.
  const std::string cutoff = timeStamp(now - KeptAge);
  if (std::none_of(index.begin(), index.end(),
                   [&cutoff](const IndexEntry& entry) { return entry.lastSeen < cutoff; })) {
    return;
  }
  PruneReads reads{*this, folder, std::vector<RecordName>(index.size()), {}};
  for (size_t i = 0; i < index.size(); ++i)
    parseRecordFileName(index[i].stem + ".eep", reads.names[i]);
  // The newest record of each content, by hash; those of equal hashes are told apart by bytes.
  std::unordered_map<uint64_t, std::vector<size_t>> newestOf;
  std::map<std::string, int32_t> newerOfVersion;
  std::vector<bool> removed(index.size(), false);
  for (size_t i : newestFirst(reads.names)) {
    const IndexEntry& entry = index[i];
    const bool amongNewest = newerOfVersion[entry.version]++ < KeptPerBoard;
    std::vector<size_t>& kept = newestOf[entry.hash];
    if (kept.empty()) {
      kept.push_back(i);  // the newest of its content stays, whatever its age
      continue;
    }
    HistoryClock::time_point seen{};
    parseTimeStamp(entry.lastSeen, seen);
    if (amongNewest || now - seen <= KeptAge || datedInFuture(reads.names[i], now)) continue;
    if (!repeatToRemove(reads, i, kept, now)) continue;
    removeRecord(joined(folder, entry.stem));
    removed[i] = true;
  }
  std::vector<IndexEntry> left;
  for (size_t i = 0; i < index.size(); ++i) {
    if (!removed[i]) left.push_back(std::move(index[i]));
  }
  index.swap(left);
}

void HistoryStore::convertEarlierRecords(HistoryClock::time_point now) const {
  if (converted) return;
  converted = true;
  const std::string marker = joined(root, FormatFileName);
  std::string text;
  if (readHistoryFile(marker, 1024, text) == FileRead::Read && text == FormatText) return;
  // An earlier program kept a record of only the bytes a send wrote as a .eep of those bytes,
  // which any program opens as a configuration: its bytes move into its side file, the .eep
  // goes.
  for (const RecordEntry& entry : listedEntries(now)) {
    StoredRecord record;
    if (!entry.hasEep || !load(entry, record) || record.condition != RecordCondition::Partial ||
        !record.path.ends_with(".eep")) {
      continue;
    }
    record.info.hasBytes = true;
    record.info.bytes = record.state;
    std::string error;
    if (!replacePrivateFile(sideFilePath(record.path), formatRecordInfo(record.info), error))
      continue;
    std::error_code ignored;
    fs::remove(fs::path(record.path), ignored);
  }
  std::string error;
  replacePrivateFile(marker, FormatText, error);
}
