// SPDX-License-Identifier: GPL-3.0-or-later
// set rewrites only the bytes it assigns: whole-EEPROM dumps, partial files and what other tools
// put in them stay as they were. And files that hold no configuration: a flash image is refused,
// a value the form cannot show is warned of.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"

namespace {

namespace fs = std::filesystem;

class FileRewriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvane-rewrite-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string path(const std::string& name) const { return folder + "/" + name; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  static bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
  }
  static int run(const std::string& command) { return std::system((command + " 2>&1").c_str()); }

  std::string folder;
};

TEST_F(FileRewriteTest, SetOnAWholeEepromDumpChangesOnlyTheAssignedBytes) {
  if (!have("srec_cat")) GTEST_SKIP() << "srec_cat (package srecord) not found";
  // A board's whole EEPROM: the configuration of site-a.eep, then 460 bytes of the user's own.
  ASSERT_EQ(
      run("srec_cat " + fixture("site-a.eep") + " -Intel -o " + path("site.bin") + " -Binary"), 0);
  std::string before = fileText(path("site.bin"));
  ASSERT_EQ(before.size(), 52u);
  for (int i = 52; i < 512; ++i) before.push_back(static_cast<char>((i * 13) ^ 0x5A));
  write("dump.bin", before);
  ASSERT_EQ(run("srec_cat " + path("dump.bin") + " -Binary -o " + path("dump.eep") +
                " -Intel -Output_Block_Size=32"),
            0);
  const std::string textBefore = fileText(path("dump.eep"));

  // Timeout 1200 = 0xB0 0x04 at 1 and 2.
  const CliRun set = runCli({"set", path("dump.eep"), "timeout=1200"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  ASSERT_EQ(run("srec_cat " + path("dump.eep") + " -Intel -o " + path("after.bin") + " -Binary"),
            0);
  const std::string after = fileText(path("after.bin"));
  ASSERT_EQ(after.size(), 512u);
  int unchanged = 0;
  for (size_t i = 0; i < 512; ++i) {
    if (i == 1 || i == 2) continue;
    unchanged += after[i] == before[i] ? 1 : 0;
  }
  EXPECT_EQ(unchanged, 510);
  EXPECT_EQ(static_cast<uint8_t>(after[1]), 0xB0);
  EXPECT_EQ(static_cast<uint8_t>(after[2]), 0x04);
  // Only the first data record's line changed: its digits of bytes 1 and 2, and its checksum.
  const std::string textAfter = fileText(path("dump.eep"));
  ASSERT_EQ(textAfter.size(), textBefore.size());
  const size_t first = textBefore.find("\n:20000000") + 1;
  const size_t firstEnd = textBefore.find('\n', first);
  EXPECT_EQ(textAfter.substr(0, first), textBefore.substr(0, first));
  EXPECT_EQ(textAfter.substr(firstEnd), textBefore.substr(firstEnd));
  EXPECT_EQ(textAfter.substr(first + 11, 4), "B004");
}

TEST_F(FileRewriteTest, SetOnAPartialFileAddsOnlyTheAssignedBytes) {
  // The call sign alone, CR LF, a comment in front and no end record.
  const std::string callSign = ":0900200044423058595A00000016\r\n";
  write("call.eep", "; DB0XYZ only\r\n" + callSign + ":00000001FF\r\n");
  ASSERT_EQ(runCli({"set", path("call.eep"), "timeout=1200"}).exitCode, 0);
  EXPECT_EQ(fileText(path("call.eep")),
            "; DB0XYZ only\r\n" + callSign + ":02000100B00449\r\n:00000001FF\r\n");

  // LF only and no end record: the new record comes last, with the file's own line end.
  write("lf.eep", ":0900200044423058595A00000016\n");
  ASSERT_EQ(runCli({"set", path("lf.eep"), "call_sign=DL0ABC"}).exitCode, 0);
  EXPECT_EQ(fileText(path("lf.eep")), ":09002000444C3041424300000051\n");
}

TEST_F(FileRewriteTest, AFlashImageIsRefusedAndABoardsFileIsNot) {
  if (!have("avr-gcc") || !have("avr-objcopy")) {
    GTEST_SKIP() << "avr-gcc or avr-objcopy (packages gcc-avr, binutils-avr, avr-libc) not found";
  }
  write("blink.c",
        "#include <avr/io.h>\n"
        "#include <avr/interrupt.h>\n"
        "volatile unsigned char ticks;\n"
        "ISR(TIMER0_OVF_vect) { ++ticks; }\n"
        "int main(void) {\n"
        "  DDRB = 1; TIMSK0 = 1; TCCR0B = 5; sei();\n"
        "  for (;;) PORTB = ticks & 1;\n"
        "}\n");
  ASSERT_EQ(run("avr-gcc -mmcu=atmega328p -Os -o " + path("blink.elf") + " " + path("blink.c")), 0);
  ASSERT_EQ(run("avr-objcopy -O ihex -R .eeprom " + path("blink.elf") + " " + path("blink.hex")),
            0);
  const CliRun show = runCli({"show", path("blink.hex")});
  EXPECT_EQ(show.exitCode, 3);
  EXPECT_EQ(show.out, "");
  // The vector table: jmp instructions, 0x0C 0x94 each.
  EXPECT_EQ(show.err, "Error on open of file: " + path("blink.hex") +
                          ": no configuration: call sign byte 0x20 holds 0x0C (line 3): not "
                          "loaded\n");
  // The same program's EEPROM, as avr-objcopy writes a board's .eep, loads.
  write("defaults.c",
        "#include <avr/eeprom.h>\n"
        "EEMEM unsigned char block[52] = {0, 0x08, 0x07, [32] = 'D', 'B', '0', 'X', 'Y', 'Z'};\n"
        "int main(void) { return eeprom_read_byte(&block[1]); }\n");
  ASSERT_EQ(
      run("avr-gcc -mmcu=atmega328p -Os -o " + path("defaults.elf") + " " + path("defaults.c")), 0);
  ASSERT_EQ(run("avr-objcopy -O ihex -j .eeprom --change-section-lma .eeprom=0 " +
                path("defaults.elf") + " " + path("defaults.eep")),
            0);
  const CliRun defaults = runCli({"show", "--json", path("defaults.eep")});
  EXPECT_EQ(defaults.exitCode, 0) << defaults.err;
  EXPECT_NE(defaults.out.find("\"timeout\": 1800,"), std::string::npos) << defaults.out;
  EXPECT_NE(defaults.out.find("\"call_sign\": \"DB0XYZ\","), std::string::npos);
}

TEST_F(FileRewriteTest, ATenCharacterValueIsShownWhole) {
  // Quarzfrequenz -805126195 = 0xD002BFCD at 48 to 51, little-endian: ten characters.
  write("crystal.eep", ":04003000CDBF02D06E\r\n:00000001FF\r\n");
  const CliRun run = runCli({"show", path("crystal.eep")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("Quarzfrequenz                            -805126195 Hz\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "");
}

}  // namespace
