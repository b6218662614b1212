// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/BoardIndex.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "history/HistoryRecord.h"

namespace {

constexpr std::string_view Header = "quorvane board index 1";

bool parseHash(std::string_view text, uint64_t& hash) {
  if (text.size() != 16) return false;
  hash = 0;
  for (char ch : text) {
    const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                      : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                               : -1;
    if (digit < 0) return false;
    hash = hash * 16 + static_cast<uint64_t>(digit);
  }
  return true;
}

// "STEM HASH LASTSEEN VERSION", the version to the line's end.
bool parseLine(std::string_view line, IndexEntry& entry) {
  const size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos || line.size() < second + 17) return false;
  entry.stem = std::string(line.substr(0, first));
  RecordName name;
  HistoryClock::time_point time;
  if (!parseRecordFileName(entry.stem + ".eep", name) ||
      !parseHash(line.substr(first + 1, second - first - 1), entry.hash)) {
    return false;
  }
  entry.lastSeen = std::string(line.substr(second + 1, 16));
  if (!parseTimeStamp(entry.lastSeen, time)) return false;
  if (line.size() > second + 17 && line[second + 17] != ' ') return false;
  entry.version = line.size() > second + 18 ? std::string(line.substr(second + 18)) : "";
  return true;
}

}  // namespace

std::string folderTimeText(uint64_t folderTime) {
  char text[32];
  std::snprintf(text, sizeof text, "%020" PRIu64, folderTime);
  return text;
}

std::string formatIndexLine(const IndexEntry& entry) {
  char hash[20];
  std::snprintf(hash, sizeof hash, "%016" PRIx64, entry.hash);
  return entry.stem + " " + hash + " " + entry.lastSeen + " " + printableLine(entry.version) + "\n";
}

std::string formatIndex(const std::vector<IndexEntry>& entries, uint64_t folderTime) {
  std::string text(Header);
  text += "\nfolder " + folderTimeText(folderTime) + "\n";
  for (const IndexEntry& entry : entries) text += formatIndexLine(entry);
  text += "end " + std::to_string(entries.size()) + "\n";
  return text;
}

bool parseIndex(std::string_view text, std::vector<IndexEntry>& entries, uint64_t& folderTime) {
  entries.clear();
  constexpr size_t TimeEnd = IndexFolderTimeOffset + IndexFolderTimeWidth;
  if (text.size() <= TimeEnd || !text.substr(Header.size()).starts_with("\nfolder ") ||
      text[TimeEnd] != '\n') {
    return false;
  }
  folderTime = 0;
  for (char ch : text.substr(IndexFolderTimeOffset, IndexFolderTimeWidth)) {
    if (ch < '0' || ch > '9' || folderTime > (UINT64_MAX - 9) / 10) return false;
    folderTime = folderTime * 10 + static_cast<uint64_t>(ch - '0');
  }
  size_t pos = 0;
  bool first = true;
  bool second = false;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) return false;  // cut short
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (first) {
      if (line != Header) return false;
      first = false;
      second = true;
    } else if (second) {
      second = false;  // the folder's time, read above
    } else if (line.starts_with("end ")) {
      return pos == text.size() && line.substr(4) == std::to_string(entries.size());
    } else {
      IndexEntry entry;
      if (!parseLine(line, entry)) return false;
      entries.push_back(std::move(entry));
    }
  }
  return false;
}
