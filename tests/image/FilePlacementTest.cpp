// SPDX-License-Identifier: GPL-3.0-or-later
// Each byte where its record says: files that every other Intel HEX tool reads as one thing must
// load as that thing, and files that hold something else must be refused before anything changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFileFixture.h"

namespace {

const std::string Record0 = ":10000000000102030405060708090A0B0C0D0E0F78\r\n";
const std::string Record10 = ":10001000101112131415161718191A1B1C1D1E1F68\r\n";
const std::string Record20 = ":10002000202122232425262728292A2B2C2D2E2F58\r\n";
const std::string Record30 = ":040030003031323306\r\n";
const std::string End = ":00000001FF\r\n";
// A row above the configuration, as a dump of the whole EEPROM has it.
const std::string Record40 = ":1000400000000000000000000000000000000000B0\r\n";

struct PlacementCase {
  const char* name;
  std::string file;
  // What the load gives: byte i of the configuration, or -1 where the file holds none. Empty
  // when the file is refused with message.
  std::vector<int> bytes;
  const char* message = "";
};

std::vector<int> only(int from, const std::vector<int>& values) {
  std::vector<int> bytes(ImageSize, -1);
  for (size_t i = 0; i < values.size(); ++i) bytes[from + static_cast<int>(i)] = values[i];
  return bytes;
}

std::vector<int> counting(int from, int to) {
  std::vector<int> values;
  for (int i = from; i < to; ++i) values.push_back(i);
  return only(from, values);
}

// Loads c.file over a block of 0xC0 bytes, every flag down, held as after an earlier whole file.
void expectPlacement(const PlacementCase& c) {
  SCOPED_TRACE(c.name);
  ParameterBlock block;
  std::fill(std::begin(block.bytes), std::end(block.bytes), 0xC0);
  std::fill(std::begin(block.heldByFile), std::end(block.heldByFile), 1);
  std::string refusal;
  const bool loaded = block.loadText(c.file, &refusal);
  ASSERT_EQ(loaded, !c.bytes.empty()) << refusal;
  if (!loaded) {
    EXPECT_EQ(refusal, c.message);
    for (int32_t i = 0; i < ImageSize; ++i) {
      EXPECT_EQ(block.bytes[i], 0xC0) << i;
      EXPECT_EQ(block.changed[i], 0) << i;
      EXPECT_EQ(block.heldByFile[i], 1) << i;
    }
    return;
  }
  for (int32_t i = 0; i < ImageSize; ++i) {
    const bool held = c.bytes[i] >= 0;
    EXPECT_EQ(block.bytes[i], held ? c.bytes[i] : 0xC0) << "byte " << i;
    EXPECT_EQ(block.changed[i], held ? 1 : 0) << "flag " << i;
    EXPECT_EQ(block.heldByFile[i], held ? 1 : 0) << "held " << i;
  }
}

TEST(FilePlacementTest, EachByteLandsAtItsRecordsAddress) {
  const PlacementCase cases[] = {
      // python intelhex reads this as bytes 0x00 to 0x33 at 0 to 51, like the ascending file.
      {"the whole configuration in descending order",
       Record30 + Record20 + Record10 + Record0 + End, counting(0, 52)},
      {"the call sign alone", ":0900200044423058595A00000016\r\n" + End,
       only(32, {0x44, 0x42, 0x30, 0x58, 0x59, 0x5A, 0, 0, 0})},
      {"a gap between two rows", Record0 + Record20 + End,
       [] {
         std::vector<int> bytes = counting(0, 16);
         for (int i = 32; i < 48; ++i) bytes[i] = i;
         return bytes;
       }()},
      {"the last byte alone", ":01003300AB21\r\n" + End, only(51, {0xAB})},
      {"address records that say zero, of every type",
       ":020000040000FA\r\n:020000020000FC\r\n:0400000300000000F9\r\n:0400000500000000F7\r\n" +
           Record0 + End,
       counting(0, 16)},
      {"a byte at the last address of 4 KiB", Record0 + ":010FFF00777A\r\n" + End, counting(0, 16)},
      {"a dump whose call sign is text with erased bytes behind it",
       Record0 + Record10 + ":1000200044423058595A00FFFF292A2B2C2D2E2FDD\r\n" + Record30 +
           Record40 + End,
       [] {
         std::vector<int> bytes = counting(0, 52);
         const int callSign[] = {0x44, 0x42, 0x30, 0x58, 0x59, 0x5A, 0x00, 0xFF, 0xFF};
         for (int i = 0; i < 9; ++i) bytes[32 + i] = callSign[i];
         return bytes;
       }()},
      {"code in the call sign of a file of the 52 bytes alone",
       Record0 + Record10 + ":100020000C945C000C945C000C945C000C945C00E0\r\n" + Record30 + End,
       [] {
         std::vector<int> bytes = counting(0, 52);
         const int code[] = {0x0C, 0x94, 0x5C, 0, 0x0C, 0x94, 0x5C, 0,
                             0x0C, 0x94, 0x5C, 0, 0x0C, 0x94, 0x5C, 0};
         for (int i = 0; i < 16; ++i) bytes[32 + i] = code[i];
         return bytes;
       }()},
  };
  for (const PlacementCase& c : cases) expectPlacement(c);
}

// The first four rows with byte 1, 0x01, made 0x41 and its checksum left as it was.
std::string withFlippedBit() {
  std::string flipped = Record0 + Record10 + Record20 + Record30 + End;
  flipped[11] = '4';
  return flipped;
}

// Files that hold other than their bytes, each refused with the line at fault.
const PlacementCase refusedFiles[] = {
    {"a second record for address 5",
     Record0 + ":01000500AA50\r\n" + Record10 + End,
     {},
     "records overlap at 0x0005 (line 2): not loaded"},
    {"the same row twice",
     Record0 + Record10 + Record10 + End,
     {},
     "records overlap at 0x0010 (line 3): not loaded"},
    {"a record of type 07",
     Record0 + ":020010070102E4\r\n" + Record10 + End,
     {},
     "record type 07 (line 2): not loaded"},
    {"an extended linear address of 0x10000",
     ":020000040001F9\r\n" + Record0 + End,
     {},
     "address record 04 not at zero (line 1): not loaded"},
    {"an extended segment address of 0x10000",
     ":020000021000EC\r\n" + Record0 + End,
     {},
     "address record 02 not at zero (line 1): not loaded"},
    {"one flipped bit", withFlippedBit(), {}, "checksum wrong (line 1): not loaded"},
    {"a wrong checksum in lower case",
     Record0 + ":040030003031323307\r\n" + End,
     {},
     "checksum wrong (line 2): not loaded"},
    {"data at 4 KiB",
     Record0 + ":01100000AA45\r\n" + End,
     {},
     "data beyond 4 KiB at 0x1000 (line 2): not loaded"},
    {"a record across 4 KiB",
     Record0 + ":100FF800000102030405060708090A0B0C0D0E0F71\r\n" + End,
     {},
     "data beyond 4 KiB at 0x1000 (line 2): not loaded"},
    {"a record cut short by the end of the text",
     Record0 + ":04003000303",
     {},
     "record cut short (line 2): not loaded"},
    {"a header cut short by the end of the text",
     Record0 + Record10 + ":0400",
     {},
     "record cut short (line 3): not loaded"},
    {"code where the call sign stands, in a file longer than the configuration",
     Record0 + Record10 + ":100020000C945C000C945C000C945C000C945C00E0\r\n" + Record30 + Record40 +
         End,
     {},
     "no configuration: call sign byte 0x20 holds 0x0C (line 3): not loaded"},
    {"an erased byte inside the call sign of a dump",
     Record0 + Record10 + ":10002000444230FF58595A0000292A2B2C2D2E2FDC\r\n" + Record30 + Record40 +
         End,
     {},
     "no configuration: call sign byte 0x24 holds 0x58 (line 3): not loaded"},
    {"lines counted in LF-only text, blank lines included",
     ":10000000000102030405060708090A0B0C0D0E0F78\n\n:01000500AA50\n",
     {},
     "records overlap at 0x0005 (line 3): not loaded"},
};

TEST(FilePlacementTest, FilesThatHoldOtherThanTheirBytesAreRefusedWithTheirLine) {
  for (const PlacementCase& c : refusedFiles) expectPlacement(c);
}

// An erased board reads 0xFF everywhere; its whole-EEPROM dump is a backup like any other.
TEST(FilePlacementTest, AnErasedBoardsDumpLoads) {
  std::string file;
  for (int row = 0; row < 512; row += 16) {
    char line[64];
    const int sum = 16 + (row >> 8) + (row & 0xFF) + 16 * 0xFF;
    std::snprintf(line, sizeof line, ":10%04X00%s%02X\r\n", row, std::string(32, 'F').c_str(),
                  (0x100 - sum % 0x100) & 0xFF);
    file += line;
  }
  expectPlacement({"erased", file + End, std::vector<int>(ImageSize, 0xFF)});
}

}  // namespace
