// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/emulator/EepromHexFile.h"

#include <string>

#include "image/EepromFile.h"
#include "image/HexText.h"

// The program's own reader, so that the emulator takes and refuses exactly the files it does.
bool loadEepromHexFile(const char* path, std::array<uint8_t, 256>& bytes) {
  std::string digits;
  if (!readEepromFile(path, bytes.size(), digits)) return false;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes[i / 2] = static_cast<uint8_t>(hexToInt(digits.data() + i, 2));
  }
  return true;
}
