// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A board folder's index: per record its content's hash, the last time it was seen and its
// firmware, so that pruning and the search for the newest record read no record whole. It is
// made again from the records whenever it is missing, damaged or names other files.
struct IndexEntry {
  std::string stem;      // the record's file name without its extension
  uint64_t hash = 0;     // contentHash of what it knows
  std::string lastSeen;  // its own time, or a later one at which it was seen again
  std::string version;
};

inline constexpr const char* IndexFileName = "index";

// The index also holds the time the board folder was last changed when the index was written (a
// count of the file system's ticks): while the folder's time is the same, no file came or went
// behind the index's back, and the folder need not be listed. It stands at a fixed place, so
// that it can be written into the index in place (which changes no folder's time).
inline constexpr size_t IndexFolderTimeOffset = 30;
inline constexpr size_t IndexFolderTimeWidth = 20;
std::string folderTimeText(uint64_t folderTime);

std::string formatIndex(const std::vector<IndexEntry>& entries, uint64_t folderTime);
// One record's line of the index, with its line end.
std::string formatIndexLine(const IndexEntry& entry);
// false when the text is no whole index: a header, the folder's time, one line per record, the
// count at its end.
bool parseIndex(std::string_view text, std::vector<IndexEntry>& entries, uint64_t& folderTime);
