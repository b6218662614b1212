// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/emulator/EepromHexFile.h"

namespace {

class EepromHexFileLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("emulator-eep-");
    ASSERT_FALSE(dir.empty());
    path = (dir / "config.eep").string();
    bytes.fill(0xFF);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  std::filesystem::path dir;
  std::string path;
  std::array<uint8_t, 256> bytes{};
};

// Bytes 0 to 51 as the program saves them; the rest of the EEPROM stays erased.
TEST_F(EepromHexFileLoad, TakesTheProgramsFileFromAddressZero) {
  write(
      ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
      ":10001000101112131415161718191A1B1C1D1E1F68\r\n"
      ":10002000202122232425262728292A2B2C2D2E2F58\r\n"
      ":040030003031323306\r\n"
      ":00000001FF\r\n");
  ASSERT_TRUE(loadEepromHexFile(path.c_str(), bytes));
  for (size_t at = 0; at < 48; ++at) EXPECT_EQ(bytes[at], at) << at;
  EXPECT_EQ(bytes[48], 0x30);
  EXPECT_EQ(bytes[51], 0x33);
  EXPECT_EQ(bytes[52], 0xFF);
  EXPECT_EQ(bytes[255], 0xFF);
}

// Other tools begin with an extended address record; it must not shift the data.
TEST_F(EepromHexFileLoad, AddressRecordOfOtherToolsDoesNotShiftTheData) {
  write(":020000040000FA\n:040000001122334452\n:00000001FF\n");
  ASSERT_TRUE(loadEepromHexFile(path.c_str(), bytes));
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[3], 0x44);
  EXPECT_EQ(bytes[4], 0xFF);
}

// The program's rules: no regular file, too large, no text, nothing for the block.
TEST_F(EepromHexFileLoad, RefusesWhatTheProgramRefusesAndKeepsTheBytes) {
  EXPECT_FALSE(loadEepromHexFile("/nonexistent/dir/file.eep", bytes));
  EXPECT_FALSE(loadEepromHexFile("/dev/null", bytes));
  const std::string refused[] = {
      std::string(64 * 1024 + 1, '\n'),
      std::string(":0400000011") + '\0' + "22334452\n",
      ":10004000000102030405060708090A0B0C0D0E0F38\n:00000001FF\n",
  };
  for (const std::string& text : refused) {
    write(text);
    EXPECT_FALSE(loadEepromHexFile(path.c_str(), bytes));
  }
  for (uint8_t byte : bytes) ASSERT_EQ(byte, 0xFF);
}

}  // namespace
