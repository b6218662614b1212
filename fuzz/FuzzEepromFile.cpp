// SPDX-License-Identifier: GPL-3.0-or-later
// The EEPROM file reader takes any file a user opens. Each input is a file text: it is loaded
// into an image and the result compared with a model of the reader (records taken in the order
// they stand, gaps filled with zeros, address records skipped, the first 52 bytes used; refused
// when too large, when a record read holds a byte that cannot stand in a HEX text or a header
// character that is no hex digit, or when no record gives the 52 bytes one of its own), and the
// bytes it gives must come back unchanged through the writer's records.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "image/EepromImage.h"
#include "image/HexText.h"

namespace {

constexpr size_t ImageDigits = 2 * ImageSize;

// A file per process for loadFile, memory-backed when the system has /dev/shm; removed at exit.
char scratchName[64];

void removeScratch() {
  unlink(scratchName);
}

const char* scratchPath() {
  if (scratchName[0] != '\0') return scratchName;
  for (const char* pattern : {"/dev/shm/quorvane-fuzz-XXXXXX", "/tmp/quorvane-fuzz-XXXXXX"}) {
    std::snprintf(scratchName, sizeof scratchName, "%s", pattern);
    const int fd = mkstemp(scratchName);
    if (fd >= 0) {
      close(fd);
      std::atexit(removeScratch);
      return scratchName;
    }
  }
  std::abort();
}

// Letters count from 10 in either case (G to Z beyond 15), digits their value, the rest 0.
int32_t digitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 0;
}

uint32_t fieldValue(std::string_view text, size_t at, size_t digits) {
  uint32_t value = 0;
  for (size_t i = 0; i < digits; ++i)
    value = value * 16 + static_cast<uint32_t>(digitOf(text[at + i]));
  return value;
}

// The reader's result as the first 52 bytes' digits; only the digits that land in the image are
// kept, but the running byte position p counts every byte, as the records say.
struct Model {
  char digits[ImageDigits] = {};
  size_t length = 0;        // digits appended so far, kept or not
  size_t bytes = 0;         // the running byte position p
  size_t recordDigits = 0;  // digits of records (not gap filling) among the kept ones
  bool foreign = false;     // a record read holds a byte no HEX text holds
  bool badHeader = false;   // a record read has a count, address or type that is not hex

  void append(char c) {
    if (length < ImageDigits) digits[length] = c;
    ++length;
  }
  void appendRecordDigit(char c) {
    if (length < ImageDigits) ++recordDigits;
    append(c);
  }
  bool givesTheBlockAByte() const { return recordDigits >= 2; }
  size_t usableBytes() const { return std::min(length / 2, static_cast<size_t>(ImageSize)); }
};

// Printable ASCII, tab, CR and LF: the bytes of an Intel HEX text.
bool isTextByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x20 && byte <= 0x7E) || c == '\t' || c == '\r' || c == '\n';
}

bool isLineEnd(char c) {
  return c == '\r' || c == '\n' || c == '\x1A';
}

// The line that holds the records being read: from the first of its records' ':' to its end (CR,
// LF, Ctrl-Z or the end of the text), with the positions of the bytes no HEX text holds. A line
// is scanned once however many records it holds.
struct RecordLine {
  size_t start = std::string_view::npos;
  size_t end = 0;
  std::vector<size_t> foreign;

  void cover(std::string_view text, size_t colon) {
    if (start != std::string_view::npos && colon >= start && colon < end) return;
    start = end = colon;
    foreign.clear();
    for (; end < text.size() && !isLineEnd(text[end]); ++end) {
      if (!isTextByte(text[end])) foreign.push_back(end);
    }
  }
};

// A record reaches from its ':' to its line end, or to the end of its data where that runs on
// beyond.
bool recordIsText(std::string_view text, RecordLine& line, size_t colon, size_t dataEnd) {
  line.cover(text, colon);
  if (std::lower_bound(line.foreign.begin(), line.foreign.end(), colon) != line.foreign.end()) {
    return false;
  }
  for (size_t i = line.end; i < dataEnd; ++i) {
    if (!isTextByte(text[i])) return false;
  }
  return true;
}

bool isHexDigit(char c) {
  return c != '\0' && std::strchr("0123456789ABCDEFabcdef", c) != nullptr;
}

Model modelRead(std::string_view text) {
  RecordLine line;
  Model model;
  size_t at = 0;
  // The reader reads no record once the image is full.
  while (model.length < ImageDigits) {
    const size_t colon = text.find(':', at);
    if (colon == std::string_view::npos || text.size() - (colon + 1) < 8) return model;
    at = colon + 1;
    for (size_t i = 0; i < 8; ++i) model.badHeader = model.badHeader || !isHexDigit(text[at + i]);
    const uint32_t count = fieldValue(text, at, 2);
    const uint32_t address = fieldValue(text, at + 2, 4);
    const uint32_t type = fieldValue(text, at + 6, 2);
    at += 8;
    if (type >= 1 && type <= 5) {
      model.foreign = model.foreign || !recordIsText(text, line, colon, at);
      if (type == 1) return model;
      continue;
    }
    // Stop filling once the image is full: a gap to 0xFFFF must not cost 128 K of zeros.
    for (; model.bytes < address && model.length < ImageDigits; ++model.bytes) {
      model.append('0');
      model.append('0');
    }
    if (model.bytes < address) model.bytes = address;
    for (uint32_t i = 0; i < 2 * count && at < text.size(); ++i) {
      model.appendRecordDigit(text[at++]);
    }
    model.foreign = model.foreign || !recordIsText(text, line, colon, at);
    model.bytes += count;
  }
  return model;
}

uint8_t pairByte(const char* pair) {
  return static_cast<uint8_t>(16 * digitOf(pair[0]) + digitOf(pair[1]));
}

// Every record line of the writer sums to 0 modulo 256, its checksum included.
void checkRecordSums(const std::string& records) {
  size_t lineStart = 0;
  while (lineStart < records.size()) {
    const size_t end = records.find('\n', lineStart);
    FUZZ_CHECK(end != std::string::npos && records[lineStart] == ':');
    const size_t digits = end - lineStart - 1;
    FUZZ_CHECK(digits % 2 == 0);
    uint32_t sum = 0;
    for (size_t i = 0; i < digits; i += 2) sum += fieldValue(records, lineStart + 1 + i, 2);
    FUZZ_CHECK(sum % 256 == 0);
    lineStart = end + 1;
  }
}

void checkRoundTrip(const EepromImage& image, size_t count) {
  std::string digits;
  char pair[3];
  for (size_t i = 0; i < count; ++i) {
    pair[0] = '\0';
    appendHexDigits(image.bytes[i], 2, pair);
    digits.append(pair);
  }
  const std::string records = encodeHexRecords(digits);
  checkRecordSums(records);
  FUZZ_CHECK(parseHexRecords(records, ImageSize) == digits);
}

void writeScratch(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(scratchPath(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
  FUZZ_CHECK(std::fclose(file) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string digits = parseHexRecords(text, ImageSize);
  FUZZ_CHECK(digits.size() <= ImageDigits && digits.size() % 2 == 0);

  // Bytes and flags the file must leave alone where it gives no data.
  EepromImage image;
  for (int32_t i = 0; i < ImageSize; ++i) {
    image.bytes[i] = static_cast<uint8_t>(0x5A ^ (7 * i));
    image.changed[i] = static_cast<uint8_t>(i % 2);
  }
  uint8_t bytesBefore[ImageSize];
  uint8_t changedBefore[ImageSize];
  std::memcpy(bytesBefore, image.bytes, ImageSize);
  std::memcpy(changedBefore, image.changed, ImageSize);

  writeScratch(data, size);
  const bool loaded = image.loadFile(scratchPath());
  const Model model = modelRead(text);
  const bool accepted =
      size <= MaxEepromFileSize && !model.foreign && !model.badHeader && model.givesTheBlockAByte();
  FUZZ_CHECK(loaded == accepted);

  const size_t count = accepted ? model.usableBytes() : 0;
  FUZZ_CHECK(!accepted || digits.size() / 2 == count);
  for (size_t i = 0; i < ImageSize; ++i) {
    if (i < count) {
      FUZZ_CHECK(image.bytes[i] == pairByte(model.digits + 2 * i));
      FUZZ_CHECK(image.changed[i] == 1);
    } else {
      FUZZ_CHECK(image.bytes[i] == bytesBefore[i]);
      FUZZ_CHECK(image.changed[i] == changedBefore[i]);
    }
  }
  checkRoundTrip(image, count);
  return 0;
}
