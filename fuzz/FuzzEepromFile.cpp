// SPDX-License-Identifier: GPL-3.0-or-later
// The EEPROM file reader takes any file a user opens. Each input is a file text: loaded into an
// image, it must either be refused with the image and its flags as they were, or load only the
// bytes it holds: every other byte and flag stays, the held ones are flagged, and they come back
// unchanged through the writer's records of the held bytes alone. The placement behind the load
// never holds a byte outside the block it names. The digit-text parse is run on it as well.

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
#include "image/EepromFile.h"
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

uint32_t fieldValue(std::string_view text, size_t at, size_t digits) {
  uint32_t value = 0;
  for (size_t i = 0; i < digits; ++i)
    value = value * 16 + static_cast<uint32_t>(fileHexDigitValue(text[at + i]));
  return value;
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

// The held bytes written as records of their own load again as exactly those bytes.
void checkRoundTrip(const EepromImage& image) {
  const std::string records = eepromFileText(image.bytes, image.block.heldByFile);
  std::string lines = records;
  std::erase(lines, '\r');
  checkRecordSums(lines);
  ParameterBlock again;
  const bool any = std::any_of(std::begin(image.block.heldByFile), std::end(image.block.heldByFile),
                               [](uint8_t h) { return h != 0; });
  FUZZ_CHECK(again.loadText(records) == any);
  for (int32_t i = 0; any && i < ImageSize; ++i) {
    FUZZ_CHECK(again.heldByFile[i] == image.block.heldByFile[i]);
    FUZZ_CHECK(again.heldByFile[i] == 0 || again.bytes[i] == image.bytes[i]);
  }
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
  std::string refusal;
  const bool loaded = image.loadFile(scratchPath(), &refusal);
  static HexPlacement placed;
  const bool placedToo = readEepromText(text, placed);
  FUZZ_CHECK(loaded == placedToo);
  FUZZ_CHECK(loaded == refusal.empty());
  FUZZ_CHECK(!loaded || size <= MaxEepromFileSize);
  for (const HexPlacement::DataRecord& record : placed.records) {
    FUZZ_CHECK(record.address + record.count <= MaxEepromBytes);
    FUZZ_CHECK(record.data + 2 * record.count + 2 <= size);
  }
  for (size_t i = 0; i < ImageSize; ++i) {
    const bool held = loaded && placed.held[i] != 0;
    FUZZ_CHECK(image.block.heldByFile[i] == (held ? 1 : 0));
    FUZZ_CHECK(image.bytes[i] == (held ? placed.bytes[i] : bytesBefore[i]));
    FUZZ_CHECK(image.changed[i] == (held ? 1 : changedBefore[i]));
  }
  if (loaded) checkRoundTrip(image);
  return 0;
}
