// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ImageFileFixture.h"
#include "image/HexText.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

TEST_F(ImageFileTest, SaveWritesTheKnownFilesByteForByte) {
  const struct {
    const char* name;
    int step;
    std::string file;
  } cases[] = {
      {"all zero", 0,
       ":1000000000000000000000000000000000000000F0\r\n"
       ":1000100000000000000000000000000000000000E0\r\n"
       ":1000200000000000000000000000000000000000D0\r\n"
       ":0400300000000000CC\r\n"
       ":00000001FF\r\n"},
      {"byte i holds i", 1, CountingImageFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EepromImage image;
    fillImage(image, 0, c.step);
    image.changed[7] = 1;
    ASSERT_TRUE(image.saveFile(path("out.eep").c_str()));
    const std::string written = readText(path("out.eep"));
    EXPECT_EQ(written.size(), 169u);
    EXPECT_EQ(written, c.file);
    // Saving changes neither the image nor its flags.
    for (int32_t i = 0; i < ImageSize; ++i) {
      EXPECT_EQ(image.bytes[i], static_cast<uint8_t>(i * c.step));
      EXPECT_EQ(image.changed[i], i == 7 ? 1 : 0);
    }
  }
}

TEST_F(ImageFileTest, SaveReplacesAnExistingFileAndLeavesNoTemporary) {
  writeText(path("out.eep"), std::string(5000, 'x'));
  EepromImage image;
  fillImage(image, 0, 1);
  ASSERT_TRUE(image.saveFile(path("out.eep").c_str()));
  EXPECT_EQ(readText(path("out.eep")), CountingImageFile);
  EXPECT_EQ(entries(), std::vector<std::string>{"out.eep"});
}

TEST_F(ImageFileTest, LoadOfASavedFileRestoresEveryByteAndRaisesEveryFlag) {
  EepromImage source;
  fillImage(source, 0x5A, 37);
  ASSERT_TRUE(source.saveFile(path("round.eep").c_str()));
  EepromImage target;
  fillImage(target, 0x5A, 37);  // same values: the flags must rise all the same
  target.bytes[3] = 0;
  ASSERT_TRUE(target.loadFile(path("round.eep").c_str()));
  for (int32_t i = 0; i < ImageSize; ++i) {
    EXPECT_EQ(target.bytes[i], source.bytes[i]) << i;
    EXPECT_EQ(target.changed[i], 1) << i;
  }
}

struct LoadCase {
  const char* name;
  std::string file;
  // expected[i] < 0: byte i keeps its old value and flag.
  std::vector<int> expected;
};

std::vector<int> counting(int count) {
  std::vector<int> bytes(ImageSize, -1);
  for (int i = 0; i < count; ++i) bytes[i] = i;
  return bytes;
}

// The writer's data records without the end record.
const std::string CountingRecords = CountingImageFile.substr(0, CountingImageFile.size() - 13);

std::string lfOnly(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::string lowerCase(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// Loads c.file into an image of 0xC0 bytes and checks what it gave and what it left.
class ImageLoadTest : public ImageFileTest {
 protected:
  void expectLoads(const LoadCase& c) {
    writeText(path("in.eep"), c.file);
    EepromImage image;
    fillImage(image, 0xC0, 0);
    // As after an earlier file that held every byte: the new one's bytes replace that.
    std::fill(std::begin(image.block.heldByFile), std::end(image.block.heldByFile), 1);
    ASSERT_TRUE(image.loadFile(path("in.eep").c_str()));
    for (int32_t i = 0; i < ImageSize; ++i) {
      const bool loaded = c.expected[i] >= 0;
      EXPECT_EQ(image.bytes[i], loaded ? c.expected[i] : 0xC0) << "byte " << i;
      EXPECT_EQ(image.changed[i], loaded ? 1 : 0) << "flag " << i;
      EXPECT_EQ(image.block.heldByFile[i], loaded ? 1 : 0) << "held " << i;
    }
  }
};

// What other writers produce: their line ends, case, checksums and the records of their tools.
TEST_F(ImageLoadTest, LoadIsLenientAboutWhatOtherWritersProduce) {
  const std::string end = ":00000001FF\n";
  std::string wrongSums = CountingImageFile;
  for (size_t at = 0; (at = wrongSums.find("\r\n", at)) != std::string::npos; at += 2) {
    wrongSums[at - 1] = wrongSums[at - 1] == '0' ? '1' : '0';
  }

  const LoadCase cases[] = {
      {"the writer's own file", CountingImageFile, counting(52)},
      {"LF-only line ends", lfOnly(CountingImageFile), counting(52)},
      {"lower-case digits", lowerCase(CountingImageFile), counting(52)},
      {"wrong checksums", wrongSums, counting(52)},
      // avr-objcopy -j .eeprom --change-section-lma .eeprom=0 -O ihex: 16-byte records, CR LF.
      {"avr-objcopy's .eep", CountingImageFile, counting(52)},
      // The same without --change-section-lma: the section's address 0x810000 in a 04 record.
      {"avr-objcopy's .eep at 0x810000", ":02000004008179\r\n" + CountingImageFile, counting(52)},
      // python intelhex: LF line ends; here 32-byte records.
      {"python intelhex, 32-byte records",
       ":20000000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FF0\n"
       ":1400200020212223242526272829"
       "2A2B2C2D2E2F303132338E\n" +
           end,
       counting(52)},
      {"lower-case header and data, LF only",
       lowerCase(lfOnly(":020000040000FA\r\n" + CountingImageFile)), counting(52)},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectLoads(c);
  }
}

// Records missing, out of order, cut short or followed by other text: each byte a record gives
// is loaded, the others are filled.
TEST_F(ImageLoadTest, LoadTakesWhatRecordsThereAreInAnyOrder) {
  const std::string record0 = ":10000000000102030405060708090A0B0C0D0E0F78\n";
  const std::string record10 = ":10001000101112131415161718191A1B1C1D1E1F68\n";
  const std::string record20 = ":10002000202122232425262728292A2B2C2D2E2F58\n";
  const std::string record30 = ":040030003031323306\n";
  const std::string end = ":00000001FF\n";

  std::vector<int> withGap = counting(48);
  for (int i = 16; i < 32; ++i) withGap[i] = 0;
  std::vector<int> outOfOrder = counting(48);
  for (int i = 0; i < 16; ++i) outOfOrder[i] = 0;
  // record 0x10 stands first: bytes 16-31 get 0x10..0x1F, bytes 32-47 get 0x00..0x0F
  for (int i = 16; i < 32; ++i) outOfOrder[i] = i;
  for (int i = 32; i < 48; ++i) outOfOrder[i] = i - 32;
  std::vector<int> cutShort = counting(49);
  cutShort[48] = 0x30;
  std::vector<int> lastByteOnly(ImageSize, 0);
  lastByteOnly[51] = 0xAB;

  const LoadCase cases[] = {
      {"no end record", record0 + record10 + record20 + record30, counting(52)},
      {"a gap", record0 + record20 + end, withGap},
      {"records out of order", record10 + record0 + end, outOfOrder},
      {"extended linear address first", ":020000040000FA\n" + record0 + record10 + end,
       counting(32)},
      {"a record cut short by the end", record0 + record10 + record20 + ":04003000303", cutShort},
      {"tabs, blanks and comments around the records",
       "; saved by hand\r\n\t" + record0 + "  " + record10 + end, counting(32)},
      {"one byte at the last address, the rest filled", ":01003300AB21\n" + end, lastByteOnly},
      {"a header cut short by the end of the text", record0 + record10 + record20 + ":0400",
       counting(48)},
      {"a header of other characters cut short by the end", record0 + ":x:0:0", counting(16)},
      {"colons after the end record", CountingImageFile + "root:x:0:0:root:/root:/bin/bash\n",
       counting(52)},
      {"colons after the 52nd byte, no end record", CountingRecords + "18:30:05;DB0XYZ\r\n",
       counting(52)},
      {"a record beyond the 52 bytes with a header of letters",
       CountingRecords + ":1000G0ZZ" + std::string(32, '0') + "00\r\n" + end, counting(52)},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectLoads(c);
  }
}

// Only the bytes of the records are read; what other tools and editors put around them (a
// byte-order mark, a DOS end-of-text mark, comments in any encoding) is skipped.
TEST_F(ImageLoadTest, LoadSkipsForeignBytesOutsideTheRecords) {
  using namespace std::string_literals;
  const std::string bom = "\xEF\xBB\xBF";
  // A whole-EEPROM dump: the 52 bytes, then a record the reader no longer reaches.
  const std::string dump =
      CountingRecords + ":1000400000\x01\x02" + "000000000000000000000000000000B0\r\n";
  const LoadCase cases[] = {
      {"a trailing Ctrl-Z", CountingImageFile + "\x1A", counting(52)},
      {"Ctrl-Z right behind the end record", ":0100000000FF\r\n:00000001FF\x1A", counting(1)},
      {"Ctrl-Z right behind the last data record",
       CountingRecords.substr(0, CountingRecords.size() - 2) + "\x1A", counting(52)},
      {"a UTF-8 byte-order mark in front", bom + CountingImageFile, counting(52)},
      {"a comment line after the end record", CountingImageFile + "; ge\xC3\xA4ndert 2026\r\n",
       counting(52)},
      {"a Latin-1 comment before the records", "; ge\xE4ndert\r\n" + CountingImageFile,
       counting(52)},
      {"NUL padding after the end record", CountingImageFile + "\0\0\0\0"s, counting(52)},
      {"DEL in front", "\x7F" + CountingImageFile, counting(52)},
      {"a comment between LF-only records", ":0100000000FF\n; gr\xFC\xDF\n:0100010001FD\n",
       counting(2)},
      {"a foreign byte in a record beyond the 52 bytes", dump, counting(52)},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectLoads(c);
  }
}

// Loads a text over an image that a refusal must leave as it was, bytes and flags, and sees the
// refusal told on standard error.
class ImageRefusalTest : public ImageFileTest {
 protected:
  void expectRefused(const std::string& text) {
    writeText(path("in.eep"), text);
    EepromImage image;
    fillImage(image, 3, 5);
    image.changed[9] = 1;
    CaptureStderr();
    EXPECT_FALSE(image.loadFile(path("in.eep").c_str()));
    EXPECT_EQ(GetCapturedStderr(), "Error on open of file\n");
    for (int32_t i = 0; i < ImageSize; ++i) {
      EXPECT_EQ(image.bytes[i], static_cast<uint8_t>(3 + 5 * i)) << i;
      EXPECT_EQ(image.changed[i], i == 9 ? 1 : 0) << i;
    }
  }
};

// A file that gives the block no byte of its own would load as 52 zeros with every flag raised,
// and the next Send (Update) would zero the board; one whose records hold bytes that no Intel
// HEX text holds is no such file at all. Both change nothing and are reported as a file that
// cannot be opened.
TEST_F(ImageRefusalTest, LoadRefusesFilesThatGiveTheBlockNothingOrAreNoHexText) {
  using namespace std::string_literals;
  const std::string end = ":00000001FF\r\n";
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty file", ""},
      {"end record only", end},
      {"text without records", "hello\r\n"},
      {"records only above the block", ":10004000000102030405060708090A0B0C0D0E0F38\r\n" + end},
      {"a record just above the block", ":0100340001CA\r\n" + end},
      {"records without data", ":00000000FF\r\n:020000040000FA\r\n" + end},
      {"a record whose data the text cuts off", ":10000000"},
      {"binary data",
       "\x7F"
       "ELF\x02\x01\x01\x00\x00\x00:10000000"s},
      {"binary data with a record mark", "\x89PNG\r\n\x1A\n\0\0:\x0D\x49HDR\0\0\x01\0\x08\x06"s},
      {"a NUL in a record's data", ":04000000AA\0BB11\r\n"s + end},
      {"a byte above 126 in a record's data",
       ":10000000000102030405060708090A0B0C0D0E0F78\r\n:04001000\xC3\xA4"
       "3031323306\r\n" +
           end},
      {"a control character in a record's header",
       ":0\x01"
       "000000AABB\r\n" +
           end},
      {"a control character in the checksum", ":0100000011\x02\x03\r\n" + end},
      {"DEL at the end of a record's line", ":0100000011EE\x7F\r\n" + end},
      {"data that runs on past its line into binary bytes",
       ":10000000AABB\r\n\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0C\x0E\x0F\r\n" + end},
      {"a foreign byte in the end record's line", ":0100000011EE\r\n:00000001FF\x01\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefused(c.file);
  }
}

// Files that are no configuration, in tests/data: their colons pass for records.
std::string dataFile(const std::string& name) {
  return std::string(QUORVANE_TEST_DATA) + "/" + name;
}

// The reader takes any 8 characters after a colon as count, address and type: /etc/passwd's
// "root:x:0:0:root" is a data record of 0x210 bytes at address 0. Each of these files loaded so,
// bytes of its own records included; a record whose header is not 8 hex digits refuses it.
TEST_F(ImageRefusalTest, LoadRefusesFilesWhoseRecordHeadersAreNoHexDigits) {
  using namespace std::string_literals;
  const std::string end = ":00000001FF\r\n";
  const std::string record0 = ":10000000000102030405060708090A0B0C0D0E0F78\r\n";
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"/etc/passwd", readText(dataFile("passwd"))},
      {"/etc/group", readText(dataFile("group"))},
      {"a colon-separated table", readText(dataFile("table.csv"))},
      {"a gettext catalogue (NUL bytes outside its one record)",
       readText(dataFile("catalogue.mo"))},
      {"a compiled Python module", readText(dataFile("module.pyc"))},
      {"a time in a comment before the records", "; saved 18:30\r\n" + record0 + end},
      {"a letter beyond F in the count", ":G0000000" + std::string(32, '0') + "F0\r\n" + end},
      {"a blank in the address", ":10 00000" + std::string(32, '0') + "F0\r\n" + end},
      {"a letter beyond F in the type", ":1000000x" + std::string(32, '0') + "F0\r\n" + end},
      {"a sign in the count", ":+1000000" + std::string(32, '0') + "F0\r\n" + end},
      {"a bad header after good records, before the 52nd byte",
       record0 + ":1000I000" + std::string(32, '0') + "E0\r\n" + end},
      {"a bad header in an address record", ":02x000040000FA\r\n" + record0 + end},
      {"a record without data whose type is no hex", ":0000000XFF\r\n" + record0 + end},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    expectRefused(c.file);
  }
}

TEST_F(ImageFileTest, LoadTakesFilesUpToTheSizeLimitAndRefusesLargerOnes) {
  // The data first, then filler up to the size to test.
  const struct {
    const char* name;
    size_t size;
    bool accepted;
  } cases[] = {
      {"exactly at the limit", MaxEepromFileSize, true},
      {"one byte over", MaxEepromFileSize + 1, false},
      {"far over", 4 * MaxEepromFileSize, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = CountingImageFile;
    text.resize(c.size, '\n');
    writeText(path("big.eep"), text);
    EepromImage image;
    fillImage(image, 0xC0, 0);
    CaptureStderr();
    EXPECT_EQ(image.loadFile(path("big.eep").c_str()), c.accepted);
    EXPECT_EQ(GetCapturedStderr(), c.accepted ? "" : "Error on open of file\n");
    for (int32_t i = 0; i < ImageSize; ++i) {
      EXPECT_EQ(image.bytes[i], c.accepted ? i : 0xC0) << i;
      EXPECT_EQ(image.changed[i], c.accepted ? 1 : 0) << i;
    }
  }
}

TEST_F(ImageFileTest, LoadOfAFileThatCannotBeReadChangesNothing) {
  std::filesystem::create_directory(path("folder.eep"));
  const std::string cases[] = {path("missing.eep"), path("folder.eep")};
  for (const std::string& file : cases) {
    SCOPED_TRACE(file);
    EepromImage image;
    fillImage(image, 3, 5);
    image.changed[9] = 1;
    image.block.heldByFile[7] = 1;
    CaptureStderr();
    EXPECT_FALSE(image.loadFile(file.c_str()));
    EXPECT_EQ(GetCapturedStderr(), "Error on open of file\n");
    for (int32_t i = 0; i < ImageSize; ++i) {
      EXPECT_EQ(image.bytes[i], static_cast<uint8_t>(3 + 5 * i));
      EXPECT_EQ(image.changed[i], i == 9 ? 1 : 0);
      EXPECT_EQ(image.block.heldByFile[i], i == 7 ? 1 : 0);
    }
  }
}

TEST_F(ImageFileTest, SaveThatCannotOpenReportsItAndWritesNothing) {
  EepromImage image;
  CaptureStderr();
  EXPECT_FALSE(image.saveFile(path("no-such-folder/out.eep").c_str()));
  EXPECT_EQ(GetCapturedStderr(), "Error on open of file\n");
  EXPECT_TRUE(entries().empty());
}

TEST_F(ImageFileTest, SaveOverSomethingThatCannotBeReplacedLeavesItAsItWas) {
  std::filesystem::create_directory(path("folder.eep"));
  writeText(path("folder.eep/inside"), "keep");
  EepromImage image;
  CaptureStderr();
  EXPECT_FALSE(image.saveFile(path("folder.eep").c_str()));
  EXPECT_EQ(GetCapturedStderr(), "Error on open of file\n");
  EXPECT_TRUE(std::filesystem::is_directory(path("folder.eep")));
  EXPECT_EQ(readText(path("folder.eep/inside")), "keep");
  EXPECT_EQ(entries(), std::vector<std::string>{"folder.eep"});
}

}  // namespace
