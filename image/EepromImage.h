// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "image/ParameterBlock.h"
#include "link/ControllerLink.h"
#include "link/WindowSeam.h"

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

// The program's device object: the link to the controller and the parameter block it reads and
// writes, with the StatusLine the transfers report to. The program has exactly one, eepromImage
// below; whatever needs only the 52 bytes takes a ParameterBlock (block).
class EepromImage : public ControllerLink {
 public:
  EepromImage();

  // The block's accessors and file, under the names the rest of the program knows.
  int32_t getU8(int32_t offset) const { return block.getU8(offset); }
  int32_t getU16(int32_t offset) const { return block.getU16(offset); }
  uint32_t getU32(int32_t offset) const { return block.getU32(offset); }
  void setU8(int32_t offset, int32_t value) { block.setU8(offset, value); }
  void setU16(int32_t offset, int32_t value) { block.setU16(offset, value); }
  void setU32(int32_t offset, int32_t value) { block.setU32(offset, value); }
  bool saveFile(const char* path) const { return block.saveFile(path); }
  bool loadFile(const char* path, std::string* refusal = nullptr) {
    return block.loadFile(path, refusal);
  }

  void setStatusTarget(WindowSeam* window, int32_t controlId);
  void showStatus(const char* text);

  // Transfers over an open, version-checked link, with progress on the StatusLine.
  // readAll changes the block and its changed flags only when all 52 bytes arrived.
  // progress, when given, hears of every address as its progress text is shown.
  TransferResult readAll(TransferProgress* progress = nullptr);
  // Stop at the first write that is not confirmed.
  TransferResult writeAll(TransferProgress* progress = nullptr);
  // A flag is lowered only when the controller confirmed that byte's write.
  TransferResult writeChanged(TransferProgress* progress = nullptr);

  ParameterBlock block;
  // The block's bytes and changed flags by their own names; the object is never copied.
  uint8_t (&bytes)[ImageSize] = block.bytes;
  uint8_t (&changed)[ImageSize] = block.changed;
  WindowSeam* statusWindow = nullptr;
  int32_t statusControlId = 0;
};

// The program's one device object: built during static initialisation, closes the port at exit.
extern EepromImage eepromImage;
