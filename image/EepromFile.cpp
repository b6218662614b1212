// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/EepromFile.h"

#include <string>
#include <utility>

#include "diagnostics/Diagnostics.h"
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

bool ParameterBlock::saveFile(const char* path) const {
  switch (replaceFileSafely(path, eepromFileText(bytes))) {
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

bool readEepromText(std::string_view text, size_t maxBytes, std::string& digits) {
  if (text.size() > MaxEepromFileSize) return false;
  // A file whose records all lie above the block would load as gap zeros with every flag
  // raised, and the next Send (Update) would write zeros over the whole configuration. Bytes
  // outside the records (a byte-order mark, comments, a trailing Ctrl-Z) are never read.
  HexRecordScan scan;
  std::string found = parseHexRecords(text, ImageSize, &scan);
  if (scan.foreignByte || scan.headerNotHex || scan.recordBytes == 0) return false;
  digits = maxBytes == static_cast<size_t>(ImageSize) ? std::move(found)
                                                      : parseHexRecords(text, maxBytes);
  return true;
}

bool readEepromFile(const char* path, size_t maxBytes, std::string& digits) {
  std::string text;
  return readDiskFile(path, MaxEepromFileSize, text) && readEepromText(text, maxBytes, digits);
}

bool ParameterBlock::loadText(std::string_view text) {
  std::string digits;
  if (!readEepromText(text, ImageSize, digits)) return false;
  takeDigits(digits);
  return true;
}

bool ParameterBlock::loadFile(const char* path) {
  std::string digits;
  if (!readEepromFile(path, ImageSize, digits)) {
    diagnose(DiagnosticKind::File, "Error on open of file\n");
    return false;
  }
  takeDigits(digits);
  return true;
}

void ParameterBlock::takeDigits(const std::string& digits) {
  const size_t count = digits.size() / 2;
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(hexToInt(digits.data() + 2 * i, 2));
    changed[i] = 1;
  }
  for (size_t i = 0; i < static_cast<size_t>(ImageSize); ++i) heldByFile[i] = i < count ? 1 : 0;
}
