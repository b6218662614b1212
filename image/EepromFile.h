// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reads an EEPROM file: the digit pairs its records give from address 0 (gaps filled with
// "00"), at most maxBytes bytes. false, with digits untouched, when the file is refused: no
// regular file (a FIFO, a device, a folder; none of them is waited for), unreadable, larger than
// MaxEepromFileSize, whose records hold bytes that cannot stand in an Intel HEX text, or giving
// none of the 52 configuration addresses a byte of its own records.
bool readEepromFile(const char* path, size_t maxBytes, std::string& digits);
// The same rules for a file's text already read (standard input, a child's output).
bool readEepromText(std::string_view text, size_t maxBytes, std::string& digits);

// The text of an EEPROM file for the 52 bytes, as Save as writes it: 16-byte records, CR LF.
// With present, only the bytes whose present[i] is not 0 get records.
std::string eepromFileText(const uint8_t* bytes, const uint8_t* present = nullptr);
