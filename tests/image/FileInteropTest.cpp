// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ImageFileFixture.h"

// Other Intel HEX tools, found at configure time: they must read our files, and we theirs.
#ifndef SREC_CAT_PROGRAM
#define SREC_CAT_PROGRAM ""
#endif
#ifndef INTELHEX_PYTHON
#define INTELHEX_PYTHON ""
#endif

namespace {

const std::string SrecCat = SREC_CAT_PROGRAM;
const std::string IntelHexPython = INTELHEX_PYTHON;

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

int run(const std::string& command) {
  return std::system((command + " 2>&1").c_str());
}

std::string binaryText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A whole AVR EEPROM: distinct values in the block, and different ones beyond it; a board's
// call sign, text then zeros, at 32 to 40.
std::vector<uint8_t> eepromDump(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(0xFF - 7 * i);
  const char callSign[] = "DB0XYZ\0\0";
  std::copy(callSign, callSign + 9, bytes.begin() + 32);
  return bytes;
}

class FileInteropTest : public ImageFileTest {
 protected:
  void SetUp() override {
    ImageFileTest::SetUp();
    if (SrecCat.empty() || IntelHexPython.empty()) {
      GTEST_SKIP() << "srec_cat or python3 with the intelhex module not found";
    }
  }

  // The first 52 bytes of a file, as srec_cat reads it (it refuses wrong checksums).
  std::string readWithSrecCat(const std::string& file) {
    const std::string out = path("srec.bin");
    EXPECT_EQ(run(quoted(SrecCat) + " " + quoted(file) + " -Intel -o " + quoted(out) + " -Binary"),
              0);
    return readText(out);
  }

  // The same through intelhex, which raises on a wrong checksum; also its address range.
  std::string readWithIntelHex(const std::string& file) {
    const std::string out = path("intelhex.bin");
    const std::string script =
        "import sys, intelhex\n"
        "ih = intelhex.IntelHex(sys.argv[1])\n"
        "assert (ih.minaddr(), ih.maxaddr()) == (0, 51), (ih.minaddr(), ih.maxaddr())\n"
        "open(sys.argv[2], 'wb').write(bytes(ih.tobinarray(start=0, size=52)))\n";
    writeText(path("read.py"), script);
    EXPECT_EQ(run(quoted(IntelHexPython) + " " + quoted(path("read.py")) + " " + quoted(file) +
                  " " + quoted(out)),
              0);
    return readText(out);
  }

  void expectLoadsFirst52(const std::string& file, const std::vector<uint8_t>& bytes) {
    EepromImage image;
    ASSERT_TRUE(image.loadFile(file.c_str()));
    for (int32_t i = 0; i < ImageSize; ++i) {
      EXPECT_EQ(image.bytes[i], bytes[i]) << i;
      EXPECT_EQ(image.changed[i], 1) << i;
    }
  }
};

TEST_F(FileInteropTest, OurFilesReadTheSameInSrecCatAndIntelHex) {
  const struct {
    const char* name;
    int first;
    int step;
  } cases[] = {{"all zero", 0, 0}, {"byte i holds i", 0, 1}, {"high values", 0xFF, -7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EepromImage image;
    fillImage(image, c.first, c.step);
    const std::string file = path("ours.eep");
    ASSERT_TRUE(image.saveFile(file.c_str()));
    const std::string expected(reinterpret_cast<const char*>(image.bytes), ImageSize);
    EXPECT_EQ(readWithSrecCat(file), expected);
    EXPECT_EQ(readWithIntelHex(file), expected);
  }
}

TEST_F(FileInteropTest, FilesOfSrecCatAndIntelHexLoadTheirFirst52Bytes) {
  const std::string intelHexWrite =
      "import sys, intelhex\n"
      "ih = intelhex.IntelHex()\n"
      "ih.frombytes(open(sys.argv[1], 'rb').read())\n"
      "ih.write_hex_file(sys.argv[2], byte_count=int(sys.argv[3]))\n";
  writeText(path("write.py"), intelHexWrite);
  const struct {
    const char* name;
    size_t size;
    std::string command;  // {in} and {out} are the binary and the HEX file
    const char* firstLine;
  } cases[] = {
      {"srec_cat default, block only", 52, quoted(SrecCat) + " {in} -Binary -o {out} -Intel",
       ":020000040000FA"},
      {"srec_cat whole EEPROM in 32-byte records", 512,
       quoted(SrecCat) + " {in} -Binary -o {out} -Intel -Output_Block_Size=32", ":020000040000FA"},
      {"intelhex, 16-byte records", 52,
       quoted(IntelHexPython) + " " + quoted(path("write.py")) + " {in} {out} 16", ":10000000"},
      {"intelhex whole EEPROM in 32-byte records", 512,
       quoted(IntelHexPython) + " " + quoted(path("write.py")) + " {in} {out} 32", ":20000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = eepromDump(c.size);
    writeText(path("dump.bin"), binaryText(bytes));
    std::string command = c.command;
    command.replace(command.find("{in}"), 4, quoted(path("dump.bin")));
    command.replace(command.find("{out}"), 5, quoted(path("theirs.eep")));
    ASSERT_EQ(run(command), 0) << command;
    const std::string text = readText(path("theirs.eep"));
    EXPECT_EQ(text.rfind(c.firstLine, 0), 0u) << text.substr(0, 40);
    expectLoadsFirst52(path("theirs.eep"), bytes);
  }
}

}  // namespace
