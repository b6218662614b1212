// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// How an image row is shown.
enum class ParameterKind {
  Unsigned,      // width 1 or 2, unsigned decimal
  Signed32,      // width 4, shown as a signed 32-bit decimal
  Chars,         // width 4 or 9, one byte per character, 0 ends a shorter text
  LevelFlags,    // byte 18: four High/Low radio pairs
  FeatureFlags,  // byte 23: six checkboxes
};

struct ParameterRow {
  int32_t offset;
  int32_t width;
  int32_t controlId;  // the edit field; 0 for the flag bytes
  const char* label;  // static text left of the control ("" where none)
  const char* unit;   // static text right of the control ("" where none)
  ParameterKind kind;
  const char* key;  // stable ASCII name for the command line; never changes once released
};

// Every byte from 1 to 51 in exactly one row, in ascending offset; byte 0 is not in the form.
extern const std::array<ParameterRow, 27> ParameterTable;

// The rows whose value is a secret (the DTMF PIN opens the repeater's remote control): reports
// that others read, such as a fleet check in a journal, say only that it changed.
inline bool isSecretParameter(const ParameterRow& row) {
  return std::string_view(row.key) == "dtmf_pin";
}

// The range a number row's width holds: unsigned for 1 and 2 bytes, signed for 4.
void numberRange(const ParameterRow& row, long long& low, long long& high);

// Byte 18: bit set = High.
struct LevelPair {
  int32_t bit;
  const char* caption;
  int32_t highId;
  int32_t lowId;
  const char* key;
};
extern const std::array<LevelPair, 4> LevelPairs;

// Byte 23: bit set = ticked.
struct FeatureSwitch {
  int32_t bit;
  int32_t controlId;
  const char* caption;
  const char* key;
};
extern const std::array<FeatureSwitch, 6> FeatureSwitches;

inline constexpr int32_t LevelFlagsOffset = 18;
inline constexpr int32_t FeatureFlagsOffset = 23;

// The order in which start-up puts "0" into the 25 edit fields.
extern const std::array<int32_t, 25> StartupFieldOrder;
