// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

// One filter of the file dialogs: the text the user sees and the pattern it stands for.
struct FileFilter {
  const char* text;
  const char* pattern;
};

// "(*.*)" means every file, as it does on Windows: on POSIX "*.*" would hide every name without
// a dot, for example one that Save as wrote exactly as typed.
#ifdef _WIN32
inline constexpr const char* AllFilesPattern = "*.*";
#else
inline constexpr const char* AllFilesPattern = "*";
#endif

inline constexpr std::array<FileFilter, 2> FileFilters{{
    {"EEPROM (*.eep)", "*.eep"},
    {"(*.*)", AllFilesPattern},
}};

// What the file dialogs start from: the last chosen name and filter of the run.
struct FileChoice {
  std::string name;    // empty at start
  int32_t filter = 0;  // index into FileFilters
};
