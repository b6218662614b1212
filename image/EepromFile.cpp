// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/EepromFile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "diagnostics/Diagnostics.h"
#include "diagnostics/HexDigits.h"
#include "image/EepromFileBackend.h"
#include "image/HexText.h"
#include "image/ParameterBlock.h"

namespace {

// The image as digit pairs, high digit first: 104 characters.
std::string imageDigits(const uint8_t* bytes) {
  std::string digits;
  digits.reserve(2 * ImageSize + 1);
  char pair[3];
  for (int32_t i = 0; i < ImageSize; ++i) {
    pair[0] = '\0';
    appendHexDigits(bytes[i], 2, pair);
    digits.append(pair);
  }
  return digits;
}

// The record lines with CR LF line ends, whatever the platform's text mode would write.
std::string withCrLf(const std::string& lines) {
  std::string out;
  out.reserve(lines.size() + lines.size() / 16);
  for (char ch : lines) {
    if (ch == '\n') out.push_back('\r');
    out.push_back(ch);
  }
  return out;
}

}  // namespace

std::string eepromFileText(const uint8_t* bytes, const uint8_t* present) {
  const std::string digits = imageDigits(bytes);
  return withCrLf(present == nullptr ? encodeHexRecords(digits)
                                     : encodeHexRecordsOf(digits, present));
}

namespace {

// The safe save, its failure told on the diagnostics.
bool replaceReported(const char* path, const std::string& text) {
  switch (replaceFileSafely(path, text)) {
    case SaveOutcome::Saved:
      return true;
    case SaveOutcome::OpenFailed:
      diagnose(DiagnosticKind::File, "Error on open of file\n");
      return false;
    case SaveOutcome::WriteFailed:
      break;
  }
  diagnose(DiagnosticKind::File, "Error on write of file\n");
  return false;
}

}  // namespace

bool ParameterBlock::saveFile(const char* path) const {
  return replaceReported(path, eepromFileText(bytes));
}

namespace {

constexpr size_t CallSignAt = 0x20;
constexpr size_t CallSignBytes = 9;

// A board's call sign is printable characters, then zeros or erased bytes (0xFF): an erased
// board, one with defaults and every dump of a board pass. A flash image holds its vector table
// here (jumps: 0x0C 0x94 ..., 0xC0 ...), so code is refused before it passes for a
// configuration. A file of the 52 bytes alone (Save as, a hand) is taken as it says.
bool callSignIsText(HexPlacement& placed) {
  if (std::none_of(placed.held + ImageSize, placed.held + MaxEepromBytes,
                   [](uint8_t h) { return h != 0; })) {
    return true;
  }
  bool filler = false;
  for (size_t a = CallSignAt; a < CallSignAt + CallSignBytes; ++a) {
    if (placed.held[a] == 0) continue;
    const uint8_t byte = placed.bytes[a];
    if (!filler && byte >= 0x20 && byte <= 0x7E) continue;
    if (byte == 0x00 || byte == 0xFF) {
      filler = true;
      continue;
    }
    char fault[80];
    std::snprintf(fault, sizeof fault,
                  "no configuration: call sign byte 0x%02zX holds 0x%02X (line %d)", a, byte,
                  placed.lineOf[a]);
    placed.refused = true;
    placed.refusal = std::string(fault) + ": not loaded";
    return false;
  }
  return true;
}

}  // namespace

bool readEepromText(std::string_view text, HexPlacement& placed) {
  if (text.size() > MaxEepromFileSize) {
    placed = HexPlacement{};
    placed.refused = true;
    return false;
  }
  placeHexRecords(text, placed);
  if (placed.refused) return false;
  // A file whose records all lie above the block gives the configuration nothing: refused, so
  // that nobody takes it for one.
  if (std::none_of(placed.held, placed.held + ImageSize, [](uint8_t h) { return h != 0; })) {
    placed.refused = true;
    return false;
  }
  return callSignIsText(placed);
}

bool readEepromFile(const char* path, HexPlacement& placed) {
  std::string text;
  if (!readDiskFile(path, MaxEepromFileSize, text)) {
    placed = HexPlacement{};
    placed.refused = true;
    return false;
  }
  return readEepromText(text, placed);
}

std::string refusalMessage(const HexPlacement& placed) {
  return placed.refusal.empty() ? std::string("Error on open of file") : placed.refusal;
}

bool ParameterBlock::loadText(std::string_view text, std::string* refusal) {
  const auto placed = std::make_unique<HexPlacement>();
  if (!readEepromText(text, *placed)) {
    if (refusal != nullptr) *refusal = refusalMessage(*placed);
    return false;
  }
  take(*placed);
  return true;
}

bool ParameterBlock::loadFile(const char* path, std::string* refusal) {
  const auto placed = std::make_unique<HexPlacement>();
  if (!readEepromFile(path, *placed)) {
    diagnose(DiagnosticKind::File, "Error on open of file\n");
    if (refusal != nullptr) *refusal = refusalMessage(*placed);
    return false;
  }
  take(*placed);
  return true;
}

// The bytes the file holds, flagged; every other byte keeps its value and flag.
void ParameterBlock::take(const HexPlacement& placed) {
  for (int32_t i = 0; i < ImageSize; ++i) {
    heldByFile[i] = placed.held[i];
    if (placed.held[i] == 0) continue;
    bytes[i] = placed.bytes[i];
    changed[i] = 1;
  }
}

namespace {

// The pair of digits at pos set to byte, upper case.
void putPair(std::string& text, size_t pos, uint8_t byte) {
  putHexDigits(byte, 2, text.data() + pos);
}

// Each data record that holds an assigned byte gets its digits and its checksum anew.
void rewriteRecords(std::string& text, const HexPlacement& placed, const uint8_t* bytes,
                    const uint8_t* assigned) {
  for (const HexPlacement::DataRecord& record : placed.records) {
    bool touched = false;
    for (size_t i = 0; i < record.count; ++i) {
      const size_t address = record.address + i;
      if (address >= static_cast<size_t>(ImageSize) || assigned[address] == 0) continue;
      putPair(text, record.data + 2 * i, bytes[address]);
      touched = true;
    }
    if (!touched) continue;
    uint32_t sum = 0;
    const size_t checksumAt = record.data + 2 * record.count;
    for (size_t pos = record.colon + 1; pos < checksumAt; pos += 2)
      sum += static_cast<uint32_t>(hexToInt(text.data() + pos, 2));
    putPair(text, checksumAt, static_cast<uint8_t>((0x100 - sum % 0x100) & 0xFF));
  }
}

// Records for the assigned bytes no record holds, in the file's own line ends, before its end
// record (or at its end when it has none).
void addRecords(std::string& text, const HexPlacement& placed, const uint8_t* bytes,
                const uint8_t* assigned) {
  uint8_t missing[ImageSize] = {};
  bool any = false;
  for (int32_t i = 0; i < ImageSize; ++i) {
    missing[i] = assigned[i] != 0 && placed.held[i] == 0 ? 1 : 0;
    any |= missing[i] != 0;
  }
  if (!any) return;
  std::string lines = eepromFileText(bytes, missing);
  lines.resize(lines.size() - std::string_view(":00000001FF\r\n").size());
  if (text.find("\r\n") == std::string::npos) std::erase(lines, '\r');
  size_t at = placed.endRecord;
  if (at == std::string::npos) {
    if (!text.empty() && text.back() != '\n')
      text += text.find("\r\n") == std::string::npos ? "\n" : "\r\n";
    at = text.size();
  }
  text.insert(at, lines);
}

}  // namespace

bool updateEepromFile(const char* path, const uint8_t* bytes, const uint8_t* assigned) {
  std::string text;
  const auto placed = std::make_unique<HexPlacement>();
  if (!readDiskFile(path, MaxEepromFileSize, text) || !readEepromText(text, *placed)) {
    diagnose(DiagnosticKind::File, "Error on open of file\n");
    return false;
  }
  rewriteRecords(text, *placed, bytes, assigned);
  addRecords(text, *placed, bytes, assigned);
  return replaceReported(path, text);
}
