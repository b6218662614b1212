// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/DeviceNames.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>

// Lists a folder's names sorted by a comparison that walks two names side by side, taking digit
// runs as numbers and the rest as bytes.
bool naturalLess(const std::string& a, const std::string& b) {
  auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      size_t endA = i;
      size_t endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      // With leading zeros skipped, the longer run is the larger number, so nothing is converted
      // or can overflow: in ttyS2 against ttyS10, 1 digit is less than 2.
      if (endA - i != endB - j) return endA - i < endB - j;
      for (; i < endA; ++i, ++j) {
        if (a[i] != b[j]) return a[i] < b[j];
      }
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // At least one name is used up here; the one with less left goes first, ttyS before ttyS0.
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;  // equal but for leading zeros: any fixed order
}

bool isAdapterTtyName(const std::string& name) {
  return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code forms report failure without throwing; a failure midway keeps the names read so
  // far.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  std::sort(names.begin(), names.end(), naturalLess);
  return names;
}
