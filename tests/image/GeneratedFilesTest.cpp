// SPDX-License-Identifier: GPL-3.0-or-later
// Files as other tools and editors write them, made up from a seed: random images (the block
// alone or a whole EEPROM dump), records of 8 to 32 bytes, either case, CR LF, LF or CR, right or
// wrong checksums, 02, 04 and 05 records that say zero, a byte-order mark, a trailing Ctrl-Z,
// comments. Every one must load as the image it was written from, or, with a wrong checksum, be
// refused naming the line of the first.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ImageFileFixture.h"

namespace {

// The raw numbers of the engine, which the standard fixes (the distributions it does not).
class Dice {
 public:
  explicit Dice(uint32_t seed) : engine(seed) {}
  uint32_t below(uint32_t bound) { return static_cast<uint32_t>(engine() % bound); }
  bool oneIn(uint32_t n) { return below(n) == 0; }

 private:
  std::mt19937 engine;
};

std::string hexByte(uint32_t value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  return text;
}

// ":" count address type data checksum; the checksum right, or another value.
std::string record(uint32_t type, uint32_t address, const std::vector<uint8_t>& data, bool rightSum,
                   Dice& dice) {
  uint32_t sum = static_cast<uint32_t>(data.size()) + (address >> 8) + (address & 0xFFu) + type;
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of ":" + std::string.
  std::string line = ":";
  line += hexByte(static_cast<uint32_t>(data.size()));
  line += hexByte(address >> 8);
  line += hexByte(address);
  line += hexByte(type);
  for (uint8_t byte : data) {
    line += hexByte(byte);
    sum += byte;
  }
  const uint32_t checksum = (0x100u - (sum & 0xFFu)) & 0xFFu;
  line += hexByte(rightSum ? checksum : checksum + 1 + dice.below(255));
  return line;
}

struct Generated {
  std::string text;
  std::vector<uint8_t> image;  // what the file holds from address 0
  int32_t firstWrongLine = 0;  // the line of the first wrong checksum; 0 when all are right
};

Generated generate(Dice& dice) {
  Generated file;
  const size_t size = dice.oneIn(3) ? 64 + dice.below(1024 - 64 + 1) : ImageSize;
  for (size_t i = 0; i < size; ++i) file.image.push_back(static_cast<uint8_t>(dice.below(256)));
  // A dump of a board: its call sign is text, then zeros.
  for (size_t i = 32; i < 41; ++i) file.image[i] = i < 38 ? 'A' + dice.below(26) : 0;
  const size_t recordSize = 8 + dice.below(25);
  const char* const lineEnds[] = {"\r\n", "\n", "\r"};
  const std::string lineEnd = lineEnds[dice.below(3)];
  const uint32_t letterCase = dice.below(3);  // upper, lower, mixed
  const bool rightSums = !dice.oneIn(4);

  std::vector<std::string> lines;
  if (dice.oneIn(3)) lines.push_back(record(0x02, 0, {0, 0}, rightSums, dice));
  if (dice.oneIn(2)) lines.push_back(record(0x04, 0, {0, 0}, rightSums, dice));
  for (size_t at = 0; at < size; at += recordSize) {
    const size_t end = std::min(size, at + recordSize);
    const std::vector<uint8_t> data(file.image.begin() + static_cast<long>(at),
                                    file.image.begin() + static_cast<long>(end));
    lines.push_back(record(0x00, static_cast<uint32_t>(at), data, rightSums, dice));
  }
  if (dice.oneIn(3)) lines.push_back(record(0x05, 0, {0, 0, 0, 0}, rightSums, dice));
  const bool endRecord = !dice.oneIn(10);
  if (endRecord) lines.push_back(":00000001FF");
  for (std::string& line : lines) {
    for (char& ch : line) {
      const bool lower = letterCase == 1 || (letterCase == 2 && dice.oneIn(2));
      ch = static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(ch))
                                   : std::toupper(static_cast<unsigned char>(ch)));
    }
  }

  if (dice.oneIn(5)) file.text += "\xEF\xBB\xBF";
  const bool comment = dice.oneIn(5);
  if (comment) file.text += "; EEPROM of the repeater controller" + lineEnd;
  if (!rightSums) file.firstWrongLine = comment ? 2 : 1;
  for (const std::string& line : lines) file.text += line + lineEnd;
  // A colon past the end record, or past the 52nd byte, is never reached.
  if (dice.oneIn(4)) file.text += "; saved 2026-12-24 18:30:05 by hand" + lineEnd;
  if (dice.oneIn(5)) file.text += "\x1A";
  return file;
}

TEST_F(ImageFileTest, EveryGeneratedToolStyleFileLoadsItsImage) {
  Dice dice(20261224);
  const std::string file = path("generated.eep");
  for (int n = 0; n < 3000; ++n) {
    const Generated generated = generate(dice);
    writeText(file, generated.text);
    EepromImage image;
    fillImage(image, 0x77, 3);
    std::string refusal;
    const bool loaded = image.loadFile(file.c_str(), &refusal);
    if (generated.firstWrongLine != 0) {
      ASSERT_FALSE(loaded) << "file " << n << ":\n" << generated.text;
      ASSERT_EQ(refusal, "checksum wrong (line " + std::to_string(generated.firstWrongLine) +
                             "): not loaded");
      continue;
    }
    ASSERT_TRUE(loaded) << "file " << n << ":\n" << generated.text;
    for (int32_t i = 0; i < ImageSize; ++i) {
      ASSERT_EQ(image.bytes[i], generated.image[i]) << "file " << n << ", byte " << i;
      ASSERT_EQ(image.changed[i], 1) << "file " << n << ", byte " << i;
    }
  }
}

}  // namespace
