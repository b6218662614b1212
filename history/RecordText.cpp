// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/RecordText.h"

#include <vector>

#include "diagnostics/HexDigits.h"
#include "image/EepromFile.h"

namespace {

constexpr uint64_t FnvOffset = 14695981039346656037ull;
constexpr uint64_t FnvPrime = 1099511628211ull;

uint64_t mixed(uint64_t hash, uint8_t byte) {
  return (hash ^ byte) * FnvPrime;
}

// A line's bytes from its hex digits after the ':'; false when any is no digit.
bool lineBytes(std::string_view digits, std::vector<uint8_t>& bytes) {
  if (digits.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int32_t high = hexDigitValue(digits[i]);
    const int32_t low = hexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

// One record line: count, address, type, data, checksum summing to 0.
bool takeRecord(std::string_view line, BoardState& state, bool& ended) {
  std::vector<uint8_t> bytes;
  if (line.empty() || line[0] != ':' || !lineBytes(line.substr(1), bytes) || bytes.size() < 5) {
    return false;
  }
  const size_t count = bytes[0];
  if (bytes.size() != count + 5) return false;
  uint32_t sum = 0;
  for (uint8_t byte : bytes) sum += byte;
  if (sum % 256 != 0) return false;
  const size_t address = static_cast<size_t>(bytes[1]) * 256 + bytes[2];
  if (bytes[3] == 1) {
    ended = count == 0;
    return ended;
  }
  if (bytes[3] != 0 || address + count > static_cast<size_t>(ImageSize)) return false;
  for (size_t i = 0; i < count; ++i) {
    state.bytes[address + i] = bytes[4 + i];
    state.known[address + i] = 1;
  }
  return true;
}

}  // namespace

std::string recordFileText(const BoardState& state) {
  return eepromFileText(state.bytes);
}

bool parseRecordFileText(std::string_view text, BoardState& state) {
  state = BoardState{};
  bool ended = false;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    // Nothing stands after the end record.
    if (ended || !takeRecord(line, state, ended)) return false;
  }
  return ended;
}

uint64_t contentHash(const BoardState& state) {
  uint64_t hash = FnvOffset;
  const bool whole = state.complete();
  for (int32_t a = 0; a < ImageSize; ++a) {
    if (whole) {
      hash = mixed(hash, state.bytes[a]);
    } else if (state.known[a] != 0) {
      hash = mixed(mixed(hash, static_cast<uint8_t>(0x80 | a)), state.bytes[a]);
    }
  }
  return hash;
}
