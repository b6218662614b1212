// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/HexText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "diagnostics/HexDigits.h"

int32_t fileHexDigitValue(char ch) {
  if (ch >= 'a' && ch <= 'z') return ch - 87;
  if (ch >= 'A' && ch <= 'Z') return ch - 55;
  if (ch >= '0' && ch <= '9') return ch - '0';
  return 0;
}

int32_t hexToInt(const char* text, int32_t count) {
  // Unsigned, so that long runs of letters beyond F wrap instead of overflowing.
  uint32_t value = 0;
  for (int32_t i = 0; i < count; ++i) {
    value = value * 16u + static_cast<uint32_t>(fileHexDigitValue(text[i]));
  }
  return static_cast<int32_t>(value);
}

void appendHexDigits(uint32_t value, int32_t count, char* text) {
  *putHexDigits(value, count, text + std::strlen(text)) = '\0';
}

namespace {

constexpr int32_t RecordDataBytes = 16;
constexpr std::string_view EndRecord = ":00000001FF\n";

int32_t pairValue(std::string_view digits, size_t at) {
  return 16 * fileHexDigitValue(digits[at]) + fileHexDigitValue(digits[at + 1]);
}

// One data record for n bytes at address, taking its 2n digits from data.
void appendDataRecord(std::string& out, std::string_view data, int32_t n, int32_t address) {
  // ":" + count + address + type + 32 digits + checksum + "\n" + NUL
  char line[1 + 2 + 4 + 2 + 2 * RecordDataBytes + 2 + 2];
  line[0] = ':';
  line[1] = '\0';
  appendHexDigits(static_cast<uint32_t>(n), 2, line);
  appendHexDigits(static_cast<uint32_t>(address), 4, line);
  appendHexDigits(0, 2, line);
  int32_t sum = n + address % 256 + address / 256;
  for (int32_t i = 0; i < n; ++i) sum += pairValue(data, 2 * static_cast<size_t>(i));
  out.append(line);
  out.append(data.substr(0, 2 * static_cast<size_t>(n)));
  line[0] = '\0';
  appendHexDigits(static_cast<uint32_t>(-sum) & 0xFFu, 2, line);
  out.append(line);
  out.push_back('\n');
}

}  // namespace

std::string encodeHexRecords(std::string_view hexText) {
  std::string out;
  size_t remaining = hexText.size() / 2;  // a trailing odd digit is never used
  out.reserve((remaining / RecordDataBytes + 1) * 44 + EndRecord.size());
  int32_t address = 0;
  while (remaining > 0) {
    const int32_t n =
        remaining >= RecordDataBytes ? RecordDataBytes : static_cast<int32_t>(remaining);
    appendDataRecord(out, hexText.substr(2 * static_cast<size_t>(address)), n, address);
    remaining -= static_cast<size_t>(n);
    address += n;
  }
  out.append(EndRecord);
  return out;
}

std::string encodeHexRecordsOf(std::string_view hexText, const uint8_t* present) {
  std::string out;
  const auto size = static_cast<int32_t>(hexText.size() / 2);
  int32_t address = 0;
  while (address < size) {
    if (present[address] == 0) {
      ++address;
      continue;
    }
    const int32_t rowEnd = std::min(size, (address / RecordDataBytes + 1) * RecordDataBytes);
    int32_t end = address;
    while (end < rowEnd && present[end] != 0) ++end;
    appendDataRecord(out, hexText.substr(2 * static_cast<size_t>(address)), end - address, address);
    address = end;
  }
  out.append(EndRecord);
  return out;
}

namespace {

constexpr size_t HeaderDigits = 8;  // count, address, type
constexpr int32_t EndOfFileType = 0x01;

// Extended segment/linear address and start address records: they carry no EEPROM data.
bool isAddressRecord(int32_t type) {
  return type >= 0x02 && type <= 0x05;
}

// Printable ASCII, tab and the line ends: what any Intel HEX text is made of. Binary data picked
// by mistake (a firmware image, a picture) holds other bytes.
bool isHexTextByte(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return (byte >= 0x20 && byte <= 0x7E) || ch == '\t' || ch == '\r' || ch == '\n';
}

// CR, LF, and Ctrl-Z: the end-of-text mark that DOS tools append.
bool isRecordLineEnd(char ch) {
  return ch == '\r' || ch == '\n' || ch == '\x1A';
}

// Whether a record holds a foreign byte: from its ':' up to its line end, or further where its
// data as its count gives it runs on. Records come in text order and a line end or a foreign
// byte found for one record stands for every record before it, so each byte is looked at once
// however many records share a line (a file of records with no line end took quadratic time).
class ForeignByteScan {
 public:
  explicit ForeignByteScan(std::string_view text) : text(text) {}

  bool inRecord(size_t colon, size_t dataEnd) {
    if (lineEnd == Unknown || lineEnd < colon) lineEnd = nextWhere(colon, isRecordLineEnd);
    if (foreign == Unknown || foreign < colon) foreign = nextWhere(colon, isForeignByte);
    return foreign < std::max(lineEnd, dataEnd);
  }

 private:
  static constexpr size_t Unknown = std::string_view::npos;
  static bool isForeignByte(char ch) { return !isHexTextByte(ch); }

  // The first position at or after from whose byte fits, or the text's end.
  size_t nextWhere(size_t from, bool (*fits)(char)) const {
    while (from < text.size() && !fits(text[from])) ++from;
    return from;
  }

  std::string_view text;
  size_t lineEnd = Unknown;  // the first line end at or after the last record's ':'
  size_t foreign = Unknown;  // the first foreign byte at or after the last record's ':'
};

// Whether the 8 header characters at header are all hex digits. The parse values any character,
// so without this /etc/passwd ("root:x:0:0:...") passes for a data record at address 0.
bool isHexHeader(const char* header) {
  return std::all_of(header, header + HeaderDigits, [](char ch) { return hexDigitValue(ch) >= 0; });
}

}  // namespace

std::string parseHexRecords(std::string_view text, size_t maxBytes, HexRecordScan* scan) {
  std::string out;
  HexRecordScan found;
  ForeignByteScan foreignScan(text);
  const size_t maxDigits = 2 * maxBytes;
  size_t pos = 0;
  while (out.size() < maxDigits) {
    const size_t colon = text.find(':', pos);
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
    if (text.size() - pos < HeaderDigits) break;  // header cut short: nothing more to take
    const char* header = text.data() + pos;
    found.headerNotHex |= !isHexHeader(header);
    const auto count = static_cast<size_t>(hexToInt(header, 2));
    const auto address = static_cast<size_t>(hexToInt(header + 2, 4));
    const int32_t type = hexToInt(header + 6, 2);
    pos += HeaderDigits;
    if (type == EndOfFileType || isAddressRecord(type)) {
      found.foreignByte |= foreignScan.inRecord(colon, pos);
      if (type == EndOfFileType) break;
      continue;
    }
    // Gaps become zero bytes; a record at or below the current end goes to the end.
    const size_t current = out.size() / 2;
    if (address > current) out.append(2 * (std::min(address, maxBytes) - current), '0');
    // The data is taken as it stands, as far as the text and the limit allow, in whole pairs.
    size_t take = std::min({2 * count, text.size() - pos, maxDigits - out.size()});
    take -= take % 2;
    out.append(text.substr(pos, take));
    found.recordBytes += take / 2;
    found.foreignByte |= foreignScan.inRecord(colon, std::min(pos + 2 * count, text.size()));
    pos += take;
  }
  if (scan != nullptr) *scan = found;
  return out;
}

namespace {

// One record's header and the place of its data in the text.
struct RecordAt {
  size_t colon = 0;
  int32_t line = 1;
  size_t count = 0;
  size_t address = 0;
  int32_t type = 0;
  size_t data = 0;  // position of its first data digit
};

std::string refusalText(const char* fault, int32_t line) {
  return std::string(fault) + " (line " + std::to_string(line) + "): not loaded";
}

std::string refusalAt(const char* fault, size_t address, int32_t line) {
  char text[64];
  std::snprintf(text, sizeof text, "%s 0x%04zX", fault, address);
  return refusalText(text, line);
}

bool refuse(HexPlacement& placed, std::string why) {
  placed.refused = true;
  placed.refusal = std::move(why);
  return false;
}

// The byte of the pair at pos by the lenient digit rule.
uint8_t pairAt(std::string_view text, size_t pos) {
  return static_cast<uint8_t>(16 * fileHexDigitValue(text[pos]) + fileHexDigitValue(text[pos + 1]));
}

// Count, address, type, data and checksum sum to 0 modulo 256.
bool checksumRight(std::string_view text, const RecordAt& record) {
  uint32_t sum = 0;
  const size_t end = record.data + 2 * record.count + 2;
  for (size_t pos = record.colon + 1; pos < end; pos += 2) sum += pairAt(text, pos);
  return sum % 256 == 0;
}

// Data records (00) placed, the others checked; false when the record refuses the text.
bool takeRecord(std::string_view text, const RecordAt& record, HexPlacement& placed) {
  if (record.type >= 0x02 && record.type <= 0x05) {
    // 0x810000 is where AVR's ELF files keep the EEPROM: avr-objcopy's .eep without
    // --change-section-lma starts with that address, and its data is the EEPROM's from 0.
    if (record.type == 0x04 && record.count == 2 && pairAt(text, record.data) == 0x00 &&
        pairAt(text, record.data + 2) == 0x81) {
      return true;
    }
    for (size_t i = 0; i < record.count; ++i) {
      if (pairAt(text, record.data + 2 * i) != 0) {
        char fault[48];
        std::snprintf(fault, sizeof fault, "address record %02X not at zero", record.type);
        return refuse(placed, refusalText(fault, record.line));
      }
    }
    return true;
  }
  if (record.type != 0x00) {
    char fault[32];
    std::snprintf(fault, sizeof fault, "record type %02X", record.type);
    return refuse(placed, refusalText(fault, record.line));
  }
  if (record.address + record.count > MaxEepromBytes) {
    return refuse(placed, refusalAt("data beyond 4 KiB at",
                                    std::max(record.address, MaxEepromBytes), record.line));
  }
  for (size_t i = 0; i < record.count; ++i) {
    const size_t address = record.address + i;
    if (placed.held[address] != 0) {
      return refuse(placed, refusalAt("records overlap at", address, record.line));
    }
    placed.bytes[address] = pairAt(text, record.data + 2 * i);
    placed.held[address] = 1;
    placed.lineOf[address] = record.line;
  }
  placed.records.push_back({record.colon, record.data, record.count, record.address});
  return true;
}

// Counts the lines up to a position, each CR LF, LF or lone CR once, reading each byte once.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text(text) {}
  int32_t lineAt(size_t pos) {
    for (; counted < pos; ++counted) {
      const char ch = text[counted];
      if (ch == '\n' || (ch == '\r' && (counted + 1 >= text.size() || text[counted + 1] != '\n')))
        ++line;
    }
    return line;
  }

 private:
  std::string_view text;
  size_t counted = 0;
  int32_t line = 1;
};

enum class RecordRead { Record, NotHex, Refused, TextEnds };

// The record whose ':' is at colon: its header read and its text checked.
RecordRead readRecord(std::string_view text, ForeignByteScan& foreignScan, RecordAt& record,
                      HexPlacement& placed) {
  const size_t pos = record.colon + 1;
  const std::string_view rest = text.substr(pos);
  if (rest.size() < HeaderDigits) {
    // A few hex digits at the end are a record cut short; other text after a colon is text.
    if (rest.empty() ||
        !std::all_of(rest.begin(), rest.end(), [](char ch) { return hexDigitValue(ch) >= 0; })) {
      return RecordRead::TextEnds;
    }
    refuse(placed, refusalText("record cut short", record.line));
    return RecordRead::Refused;
  }
  if (!isHexHeader(rest.data())) return RecordRead::NotHex;
  record.count = static_cast<size_t>(hexToInt(rest.data(), 2));
  record.address = static_cast<size_t>(hexToInt(rest.data() + 2, 4));
  record.type = hexToInt(rest.data() + 6, 2);
  record.data = pos + HeaderDigits;
  const size_t end = record.data + 2 * record.count + 2;
  const char* fault = nullptr;
  // Binary data: no Intel HEX text at all.
  if (foreignScan.inRecord(record.colon, std::min(end, text.size()))) return RecordRead::NotHex;
  if (end > text.size())
    fault = "record cut short";
  else if (!checksumRight(text, record))
    fault = "checksum wrong";
  if (fault == nullptr) return RecordRead::Record;
  refuse(placed, refusalText(fault, record.line));
  return RecordRead::Refused;
}

// Whether the records so far gave every byte of the 52-byte configuration.
bool blockComplete(const HexPlacement& placed) {
  return std::all_of(placed.held, placed.held + 52, [](uint8_t h) { return h != 0; });
}

}  // namespace

void placeHexRecords(std::string_view text, HexPlacement& placed) {
  placed = HexPlacement{};
  ForeignByteScan foreignScan(text);
  LineCounter lines(text);
  for (size_t pos = 0;;) {
    RecordAt record;
    record.colon = text.find(':', pos);
    if (record.colon == std::string_view::npos) return;
    record.line = lines.lineAt(record.colon);
    pos = record.colon + 1;
    const RecordRead read = readRecord(text, foreignScan, record, placed);
    if (read == RecordRead::Refused || read == RecordRead::TextEnds) return;
    // A colon whose header is no hex digits, or a record that holds bytes no text holds, makes
    // the text none of Intel HEX (/etc/passwd, a table, a binary file), unless the records
    // before it gave the whole configuration: what follows that (a note with a time in it, no
    // end record) is not read, as after an end record.
    if (read == RecordRead::NotHex) {
      if (!blockComplete(placed)) refuse(placed, "");
      return;
    }
    if (record.type == EndOfFileType) {
      placed.endRecord = record.colon;
      return;
    }
    if (!takeRecord(text, record, placed)) return;
    pos = record.data + 2 * record.count + 2;
  }
}
