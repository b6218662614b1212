// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "history/HistoryRecord.h"

// The .eep of a record: the EEPROM file of a whole configuration, as Save as writes it.
std::string recordFileText(const BoardState& state);

// Reads a record's .eep strictly: Intel HEX data records within the block, each with its count
// and checksum right, then the end record. state.known marks the bytes the records give. false
// when the text is cut short or is no such file.
bool parseRecordFileText(std::string_view text, BoardState& state);

// A configuration's content as a 64-bit FNV-1a hash: of the 52 bytes for a whole one, of the
// known addresses and their bytes otherwise. Equal contents hash alike; equal hashes are
// compared byte for byte.
uint64_t contentHash(const BoardState& state);
