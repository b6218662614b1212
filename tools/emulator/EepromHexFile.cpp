// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/emulator/EepromHexFile.h"

#include <memory>

#include "image/EepromFile.h"

// The program's own reader, so that the emulator takes and refuses exactly the files it does.
bool loadEepromHexFile(const char* path, std::array<uint8_t, 256>& bytes) {
  const auto placed = std::make_unique<HexPlacement>();
  if (!readEepromFile(path, *placed)) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (placed->held[i] != 0) bytes[i] = placed->bytes[i];
  }
  return true;
}
