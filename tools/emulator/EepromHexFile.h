// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// Loads an Intel HEX .eep file into bytes from address 0; bytes the file does not reach keep
// their value. False when the program would refuse the file too (readEepromFile).
bool loadEepromHexFile(const char* path, std::array<uint8_t, 256>& bytes);
