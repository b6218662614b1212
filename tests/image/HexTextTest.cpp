// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "image/HexText.h"

namespace {

TEST(HexTextTest, DigitValuesCoverBothCasesAndLettersBeyondF) {
  const struct {
    char ch;
    int32_t value;
  } cases[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15},
               {'G', 16}, {'g', 16}, {'Z', 35}, {'z', 35}, {':', 0},  {' ', 0},
               {'@', 0},  {'[', 0},  {'`', 0},  {'{', 0},  {'/', 0},  {'\xC4', 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.ch));
    EXPECT_EQ(fileHexDigitValue(c.ch), c.value);
  }
}

TEST(HexTextTest, HexToIntReadsCountDigitsMostSignificantFirst) {
  const struct {
    const char* text;
    int32_t count;
    int32_t value;
  } cases[] = {
      {"FF", 2, 255},          {"1a", 2, 26},      {"0030", 4, 48},
      {"ZZ", 2, 35 * 16 + 35}, {"3C99", 2, 60},    {"12345678", 8, 0x12345678},
      {"FFFFFFFF", 8, -1},     {"anything", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hexToInt(c.text, c.count), c.value);
  }
}

TEST(HexTextTest, AppendHexDigitsAddsExactlyCountUpperCaseDigits) {
  const struct {
    const char* before;
    uint32_t value;
    int32_t count;
    const char* after;
  } cases[] = {
      {"x", 0xAB, 2, "xAB"},   {"", 5, 4, "0005"}, {"", 0x1234, 2, "34"},
      {":10", 0xF, 1, ":10F"}, {"", 0, 2, "00"},   {"", 0xDEADBEEF, 8, "DEADBEEF"},
      {"", 1, 9, "000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    char text[32] = {};
    std::string(c.before).copy(text, sizeof text - 1);
    appendHexDigits(c.value, c.count, text);
    EXPECT_STREQ(text, c.after);
  }
}

TEST(HexTextTest, EncodeHexRecordsWritesDataRecordsAndTheEndRecord) {
  const struct {
    const char* name;
    std::string digits;
    std::string lines;
  } cases[] = {
      {"empty text gives the end record alone", "", ":00000001FF\n"},
      {"a trailing odd digit is never used", "ABC", ":01000000AB54\n:00000001FF\n"},
      // Lower-case digits are copied as they stand, but counted at their value.
      {"lower case", "ab", ":01000000ab54\n:00000001FF\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encodeHexRecords(c.digits), c.lines);
  }
}

TEST(HexTextTest, EncodeHexRecordsCountsBothAddressBytesInTheChecksum) {
  const std::string lines = encodeHexRecords(std::string(2 * 257, '0'));
  EXPECT_EQ(lines.substr(0, 44), ":10000000" + std::string(32, '0') + "F0\n");
  EXPECT_EQ(lines.substr(15 * 44, 44), ":1000F000" + std::string(32, '0') + "00\n");
  EXPECT_EQ(lines.substr(16 * 44), ":0101000000FE\n:00000001FF\n");
}

TEST(HexTextTest, ParseHexRecordsTakesTheDataOfTheRecordsLeniently) {
  const std::string zeros52(104, '0');
  const struct {
    const char* name;
    std::string text;
    size_t maxBytes;
    std::string digits;
  } cases[] = {
      {"one record", ":0400000011223344AA\r\n:00000001FF\r\n", 52, "11223344"},
      {"text around records is skipped", "junk :02000000AABB00 more\n:00000001FF", 52, "AABB"},
      {"a gap becomes zero bytes", ":0100000011EE\n:01000300220000\n", 52,
       "110000"
       "22"},
      {"records out of order", ":0100030022\n:0100000011\n", 52,
       "000000"
       "22"
       "11"},
      {"overlapping record goes to the end", ":020000001122\n:0100000033\n", 52, "112233"},
      {"nothing after the end record", ":0100000011\n:00000001FF\n:0100010022\n", 52, "11"},
      {"no end record", ":0100000011\n:0100010022\n", 52, "1122"},
      {"checksums unchecked", ":0100000011FF\n", 52, "11"},
      {"lower case header",
       ":0a000000"
       "00112233445566778899"
       "00\n",
       52, "00112233445566778899"},
      // Extended address and start address records carry no data.
      {"address records skipped",
       ":020000040000FA\n:020000021000EC\n:0400000312345678E5\n:04000005000000CD2A\n"
       ":0200000011220B\n",
       52, "1122"},
      {"other types taken as data", ":020000060102F5\n", 52, "0102"},
      {"data shorter than its count takes what follows", ":0400000011\r\n:0000", 52, "11\r\n:000"},
      {"header cut short by the end", ":0100000011\n:10000", 52, "11"},
      {"data cut short by the end", ":04000000AABB", 52, "AABB"},
      {"odd digit at the end dropped", ":04000000AAB", 52, "AA"},
      {"colon as the last character", ":0100000011\n:", 52, "11"},
      {"empty text", "", 52, ""},
      {"stops at maxBytes", ":080000000102030405060708\n", 3, "010203"},
      {"gap capped at maxBytes", ":01FFFF00AA\n", 52, zeros52},
      {"huge letter address capped", ":01ZZZZ00AA\n", 4, "00000000"},
      {"maxBytes zero", ":0100000011\n", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseHexRecords(c.text, c.maxBytes), c.digits);
  }
}

TEST(HexTextTest, RecordsOfPresentBytesSplitAtGapsAndRows) {
  std::string digits;
  for (int i = 0; i < 20; ++i) digits += "A5";
  uint8_t present[20] = {};
  EXPECT_EQ(encodeHexRecordsOf(digits, present), ":00000001FF\n");
  present[2] = present[3] = present[15] = present[16] = present[19] = 1;
  EXPECT_EQ(encodeHexRecordsOf(digits, present),
            ":02000200A5A5B2\n:01000F00A54B\n:01001000A54A\n:01001300A547\n:00000001FF\n");
  for (uint8_t& p : present) p = 1;
  EXPECT_EQ(encodeHexRecordsOf(digits, present), encodeHexRecords(digits));
}

}  // namespace
