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

std::string formatIndex(const std::vector<IndexEntry>& entries);
// false when the text is no whole index: a header, one line per record, the count at its end.
bool parseIndex(std::string_view text, std::vector<IndexEntry>& entries);
