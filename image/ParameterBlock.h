// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t ImageSize = 52;

struct HexPlacement;

// The controller's 52-byte parameter block as a plain value: its bytes (index = EEPROM address),
// two flags per byte, the typed little-endian accessors and the Intel HEX file. It needs no port:
// the form, the command line's file commands and the history work on it alone.
class ParameterBlock {
 public:
  int32_t getU8(int32_t offset) const;
  int32_t getU16(int32_t offset) const;
  uint32_t getU32(int32_t offset) const;
  // Each stored byte raises its changed flag when it differs from the byte it replaces; bytes
  // outside the block are neither read nor written.
  void setU8(int32_t offset, int32_t value);
  void setU16(int32_t offset, int32_t value);
  void setU32(int32_t offset, int32_t value);

  // The Intel HEX file. false when the file could not be written (the target is then left as it
  // was) or read (the block is then unchanged). A load raises the changed flag of every byte it
  // loads, and sets heldByFile to exactly those bytes.
  // A load places each byte the file holds at its address; a byte it does not hold keeps its
  // value and flag. refusal, when given, gets what the window and the command line show of a
  // refused file.
  bool saveFile(const char* path) const;
  bool loadFile(const char* path, std::string* refusal = nullptr);
  // The same load from a file's text already read; false, unreported, when it is refused.
  bool loadText(std::string_view text, std::string* refusal = nullptr);

  uint8_t bytes[ImageSize] = {};
  // Changed since read: 1 when the byte was changed here (by a setter or a file's load) and the
  // board has neither given it since (a Receive) nor confirmed its write (a Send (Update)).
  // This is what Send (Update) writes.
  uint8_t changed[ImageSize] = {};
  // Held by the file: 1 when the file last loaded gave the byte a value of its own. A file may
  // hold only some of the 52; the command line sends and verifies just those.
  uint8_t heldByFile[ImageSize] = {};

 private:
  void take(const HexPlacement& placed);
};
