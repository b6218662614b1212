// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The file reader's lenient digit rule: "a"-"z" and "A"-"Z" give 10 to 35, "0"-"9" their value,
// anything else 0. The controller's replies have a rule of their own (hexPairValue).
int32_t fileHexDigitValue(char ch);
// The first count characters of text as base-16 digits by that rule, most significant first.
int32_t hexToInt(const char* text, int32_t count);
// Appends count upper-case hex digits of the low 4 * count bits of value (putHexDigits) to the
// NUL-terminated text.
void appendHexDigits(uint32_t value, int32_t count, char* text);

// Digit pairs (two per byte) to Intel HEX lines of 16-byte data records and the end record,
// each line ended by "\n".
std::string encodeHexRecords(std::string_view hexText);
// The same for only the bytes whose present[i] is not 0: a record never spans a missing byte nor
// crosses a 16-byte row, so with every byte present the text is the one above.
std::string encodeHexRecordsOf(std::string_view hexText, const uint8_t* present);

// What parseHexRecords saw in the records it took, besides their digits.
struct HexRecordScan {
  size_t recordBytes = 0;     // bytes that records gave (not gap filling)
  bool foreignByte = false;   // a record holds a byte that no Intel HEX text holds
  bool headerNotHex = false;  // a record's count, address or type holds a non-hex character
};

// The data of the records in text as digit pairs, gaps filled with "00", at most maxBytes bytes.
// scan, when given, reports on the records read: from each one's ':' to its line end (CR, LF,
// Ctrl-Z or the end of the text), or to the end of its data by its count where that runs on.
std::string parseHexRecords(std::string_view text, size_t maxBytes, HexRecordScan* scan = nullptr);

// Where the records of a text put their data, each byte at the address its record names.
// Addresses beyond 4 KiB (the largest EEPROM of the AVR family) are refused.
inline constexpr size_t MaxEepromBytes = 4096;
struct HexPlacement {
  uint8_t bytes[MaxEepromBytes] = {};
  uint8_t held[MaxEepromBytes] = {};  // 1 where a record gave the byte
  bool refused = false;
  // Why refused, with the record's line: "records overlap at 0x0005 (line 2): not loaded";
  // "" for a text that is no Intel HEX text at all (a foreign byte, a header not of hex digits).
  std::string refusal;
  int32_t lineOf[MaxEepromBytes] = {};  // the line of the record that gave the byte
  // Where the text holds its data records and its end record, for a rewrite in place.
  struct DataRecord {
    size_t colon = 0;
    size_t data = 0;  // its first data digit
    size_t count = 0;
    size_t address = 0;
  };
  std::vector<DataRecord> records;
  size_t endRecord = std::string_view::npos;  // the end record's ':'
};
// Reads every record of text: data records (00) placed at their addresses, in any order; an end
// record (01) ends the text; address records (02 to 05) only when they say zero. Refused: a
// record whose checksum is wrong or that the text cuts short, records that overlap, any other
// type, data beyond MaxEepromBytes, and what parseHexRecords' scan calls foreign or not hex.
// Digits of either case count; text between records, a byte-order mark and Ctrl-Z are skipped.
void placeHexRecords(std::string_view text, HexPlacement& placed);

// Largest file text the reader takes.
inline constexpr size_t MaxEepromFileSize = 64 * 1024;
