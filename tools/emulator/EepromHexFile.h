#pragma once

#include <array>
#include <cstdint>

// Loads an Intel HEX .eep file into bytes from address 0; bytes the file does not reach keep
// their value. False when the file cannot be read or is too large for an EEPROM file.
bool loadEepromHexFile(const char* path, std::array<uint8_t, 256>& bytes);
