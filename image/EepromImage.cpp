// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/EepromImage.h"

#include "image/ImageLock.h"

EepromImage eepromImage;
std::mutex imageLock;

namespace {

// True when address lies inside the block. Taken as 64 bits so offset + k cannot overflow.
bool inBlock(int64_t address) {
  return address >= 0 && address < ImageSize;
}

uint32_t byteAt(const uint8_t* bytes, int64_t address) {
  return inBlock(address) ? bytes[address] : 0u;
}

// Little-endian value of width bytes from offset; bytes outside the block count as 0.
uint32_t readLittleEndian(const uint8_t* bytes, int32_t offset, int32_t width) {
  uint32_t value = 0;
  for (int32_t k = 0; k < width; ++k) {
    value |= byteAt(bytes, int64_t{offset} + k) << (8 * k);
  }
  return value;
}

}  // namespace

EepromImage::EepromImage() {
  for (uint8_t& flag : changed) flag = 0;
  announce = [](SerialPort& port, const char* text) {
    static_cast<EepromImage&>(port).showStatus(text);
  };
}

int32_t EepromImage::getU8(int32_t offset) const {
  return static_cast<int32_t>(readLittleEndian(bytes, offset, 1));
}

int32_t EepromImage::getU16(int32_t offset) const {
  return static_cast<int32_t>(readLittleEndian(bytes, offset, 2));
}

uint32_t EepromImage::getU32(int32_t offset) const {
  return readLittleEndian(bytes, offset, 4);
}

namespace {

// Stores width bytes of value, lowest address first. A byte that differs from the one it
// replaces raises its flag; no store lowers one. Bytes outside the block are skipped.
void storeLittleEndian(EepromImage& image, int32_t offset, int32_t value, int32_t width) {
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int32_t k = 0; k < width; ++k) {
    const int64_t address = int64_t{offset} + k;
    if (!inBlock(address)) continue;
    const auto newByte = static_cast<uint8_t>(bits >> (8 * k));
    if (image.bytes[address] != newByte) image.changed[address] = 1;
    image.bytes[address] = newByte;
  }
}

}  // namespace

void EepromImage::setU8(int32_t offset, int32_t value) {
  storeLittleEndian(*this, offset, value, 1);
}

void EepromImage::setU16(int32_t offset, int32_t value) {
  storeLittleEndian(*this, offset, value, 2);
}

void EepromImage::setU32(int32_t offset, int32_t value) {
  storeLittleEndian(*this, offset, value, 4);
}

void EepromImage::setStatusTarget(WindowSeam* window, int32_t controlId) {
  statusWindow = window;
  statusControlId = controlId;
}

void EepromImage::showStatus(const char* text) {
  if (statusWindow != nullptr) statusWindow->setItemText(statusControlId, text);
}
