// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstring>

#include "image/EepromImage.h"

namespace {

constexpr const char* ReadingFormat = "Connection established:  Reading Byte 0x%0X!";
constexpr const char* WritingFormat = "Connection established:  Writing Byte 0x%0X!";

// Longest progress text: the format with a two-digit address, and its NUL.
constexpr size_t ProgressCapacity = 64;

void showProgress(EepromImage& image, TransferProgress* progress, TransferDirection direction,
                  int32_t address) {
  const char* format = direction == TransferDirection::Reading ? ReadingFormat : WritingFormat;
  char text[ProgressCapacity];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(address));
  image.showStatus(text);
  if (progress != nullptr) progress->beforeByte(address, direction);
}

constexpr TransferResult failedAt(int32_t address) {
  return TransferResult{false, address};
}

}  // namespace

TransferResult EepromImage::readAll(TransferProgress* progress) {
  // The image and its flags stay as they were unless every byte arrives.
  uint8_t scratch[ImageSize];
  for (int32_t address = 0; address < ImageSize; ++address) {
    showProgress(*this, progress, TransferDirection::Reading, address);
    if (!readEepromByteChecked(address, scratch[address])) return failedAt(address);
  }
  std::memcpy(bytes, scratch, sizeof bytes);
  std::memset(changed, 0, sizeof changed);
  return {};
}

TransferResult EepromImage::writeAll(TransferProgress* progress) {
  for (int32_t address = 0; address < ImageSize; ++address) {
    showProgress(*this, progress, TransferDirection::Writing, address);
    if (writeEepromByte(address, bytes[address]) != WriteResult::Ok) {
      showStatus("ERROR");
      return failedAt(address);
    }
  }
  return {};
}

TransferResult EepromImage::writeChanged(TransferProgress* progress) {
  for (int32_t address = 0; address < ImageSize; ++address) {
    showProgress(*this, progress, TransferDirection::Writing, address);
    if (changed[address] == 0) continue;
    if (writeEepromByte(address, bytes[address]) != WriteResult::Ok) {
      // The flag stays raised, so the next update sends this byte again.
      showStatus("ERROR");
      return failedAt(address);
    }
    changed[address] = 0;
  }
  return {};
}
