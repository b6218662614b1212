// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/HexText.h"

// Reads an EEPROM file into placed: each byte at the address its record names. false, with
// placed.refusal saying why ("" where "Error on open of file" says all), when the file is
// refused: no regular file (a FIFO, a device, a folder; none of them is waited for), unreadable,
// larger than MaxEepromFileSize, refused by placeHexRecords, giving none of the 52
// configuration addresses a byte, or holding code where the call sign stands (a flash image).
bool readEepromFile(const char* path, HexPlacement& placed);
// The same rules for a file's text already read (standard input, a child's output).
bool readEepromText(std::string_view text, HexPlacement& placed);

// What the StatusLine and the command line say of a refused file.
std::string refusalMessage(const HexPlacement& placed);

// Rewrites the EEPROM file at path so that it holds bytes[i] wherever assigned[i] (i < 52): the
// digits of the records that hold such a byte change and their checksums are made again, the
// bytes no record holds get records of their own before the end record; every other byte of
// the file stays as it was. false when the file is refused as above or cannot be written.
bool updateEepromFile(const char* path, const uint8_t* bytes, const uint8_t* assigned);

// The text of an EEPROM file for the 52 bytes, as Save as writes it: 16-byte records, CR LF.
// With present, only the bytes whose present[i] is not 0 get records.
std::string eepromFileText(const uint8_t* bytes, const uint8_t* present = nullptr);
