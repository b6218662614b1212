// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "link/ControllerLink.h"
#include "link/WindowSeam.h"

inline constexpr int32_t ImageSize = 52;

// Outcome of a transfer: failedAddress is the first address that failed, -1 on success.
struct TransferResult {
  bool succeeded = true;
  int32_t failedAddress = -1;
};

enum class TransferDirection : int32_t { Reading, Writing };

// Hears of each address a transfer comes to, before its exchange (a Send (Update) passes every
// address and writes only the flagged ones). Called on the transfer's thread; it must return
// quickly.
class TransferProgress {
 public:
  virtual void beforeByte(int32_t address, TransferDirection direction) = 0;

 protected:
  ~TransferProgress() = default;
};

// The controller's 52-byte parameter block with one change flag per byte, on top of the link.
// The program has exactly one, eepromImage below.
class EepromImage : public ControllerLink {
 public:
  EepromImage();

  int32_t getU8(int32_t offset) const;
  int32_t getU16(int32_t offset) const;
  uint32_t getU32(int32_t offset) const;
  // Each stored byte raises its flag when it differs from the byte it replaces.
  void setU8(int32_t offset, int32_t value);
  void setU16(int32_t offset, int32_t value);
  void setU32(int32_t offset, int32_t value);

  void setStatusTarget(WindowSeam* window, int32_t controlId);
  void showStatus(const char* text);

  // Transfers over an open, version-checked link, with progress on the StatusLine.
  // readAll changes the image and its flags only when all 52 bytes arrived.
  // progress, when given, hears of every address as its progress text is shown.
  TransferResult readAll(TransferProgress* progress = nullptr);
  // Stop at the first write that is not confirmed.
  TransferResult writeAll(TransferProgress* progress = nullptr);
  // A flag is lowered only when the controller confirmed that byte's write.
  TransferResult writeChanged(TransferProgress* progress = nullptr);

  // The Intel HEX file. false when the file could not be written (the target is then left as it
  // was) or read (the image is then unchanged).
  bool saveFile(const char* path);
  bool loadFile(const char* path);

  uint8_t bytes[ImageSize] = {};
  uint8_t changed[ImageSize] = {};
  WindowSeam* statusWindow = nullptr;
  int32_t statusControlId = 0;
};

// The program's one device object: built during static initialisation, closes the port at exit.
extern EepromImage eepromImage;
