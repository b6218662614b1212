// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ProgramSide.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

class EmulatorProtocol : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(emulator.start()); }
  ControllerEmulator emulator;
};

struct Exchange {
  const char* command;
  const char* reply;
};

// In order: the write changes what the following read sees.
TEST_F(EmulatorProtocol, AnswersEachCommand) {
  const Exchange exchanges[] = {
      {"VERSION", "VERSION 2.3.1"},
      {"?05", "?05=2C"},
      {"?0E", "?0E=C1"},
      {"?0e", "?0e=C1"},
      {"?FF", "?FF=FF"},
      {"!05=3C", "OK"},
      {"?05", "?05=3C"},
      {"!FF=a0", "OK"},
      {"?FF", "?FF=A0"},
      {"RB", "OK"},
      {"CALL", "OK"},
      {"CW", "OK"},
      {"RESET", "OK"},
      {"PTTAUTO", "OK"},
      {"PTTON", "OK"},
      {"PTTOFF", "OK"},
      {"version", "ERROR"},
      {"VERSION ", "ERROR"},
      {"RBX", "ERROR"},
      {"?5", "ERROR"},
      {"?GG", "ERROR"},
      {"?050", "ERROR"},
      {"!05-11", "ERROR"},
      {"!05=1G", "ERROR"},
      {"!05=111", "ERROR"},
      {"?05", "?05=3C"},  // none of the refused writes stored anything
  };
  ProgramSide program(emulator.devicePath());
  ASSERT_TRUE(program.isOpen());
  for (const Exchange& exchange : exchanges) {
    SCOPED_TRACE(exchange.command);
    EXPECT_EQ(program.exchange(exchange.command), exchange.reply);
  }
  EXPECT_EQ(emulator.eeprom()[5], 0x3C);
  EXPECT_EQ(emulator.eeprom()[0xFF], 0xA0);
}

TEST_F(EmulatorProtocol, RepliesEndInCrLfAndNothingElse) {
  ProgramSide program(emulator.devicePath());
  program.send("?12\r\n");
  EXPECT_EQ(program.readLine(), "?12=0F\r\n");
  // The next reply comes first: a byte left over from the last one would stand before it.
  EXPECT_EQ(program.exchange("VERSION"), "VERSION 2.3.1");
}

struct Framing {
  const char* name;
  std::string sent;
  std::vector<std::string> replies;
};

TEST_F(EmulatorProtocol, CommandsEndAtCrOrLfAndEmptyLinesAreIgnored) {
  const Framing cases[] = {
      {"CR alone", "RB\r", {"OK\r\n"}},
      {"LF alone", "RB\n", {"OK\r\n"}},
      {"blank lines around", "\r\n\n\rCW\r\n\r\n", {"OK\r\n"}},
      {"two commands in one write", "RB\r\n?0F\r\n", {"OK\r\n", "?0F=03\r\n"}},
      {"LF CR between", "RB\n\rCW\n", {"OK\r\n", "OK\r\n"}},
  };
  ProgramSide program(emulator.devicePath());
  for (const Framing& framing : cases) {
    SCOPED_TRACE(framing.name);
    program.send(framing.sent);
    for (const std::string& reply : framing.replies) EXPECT_EQ(program.readLine(), reply);
    // No further reply: the next command's comes first.
    EXPECT_EQ(program.exchange("VERSION"), "VERSION 2.3.1");
  }
}

TEST_F(EmulatorProtocol, CommandArrivingByteByByteIsOneCommand) {
  ProgramSide program(emulator.devicePath());
  for (char byte : std::string("!10=AB\r\n")) {
    program.send(std::string(1, byte));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(program.readLine(), "OK\r\n");
  EXPECT_EQ(emulator.eeprom()[0x10], 0xAB);
  EXPECT_EQ(emulator.commandLog(), std::vector<std::string>{"!10=AB"});
}

TEST_F(EmulatorProtocol, OverlongCommandLineIsBoundedAndAnsweredOnce) {
  ProgramSide program(emulator.devicePath());
  EXPECT_EQ(program.exchange(std::string(5000, 'A')), "ERROR");
  EXPECT_EQ(program.exchange("?0F"), "?0F=03");  // still in step
  const std::vector<std::string> log = emulator.commandLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], std::string(128, 'A'));
}

TEST_F(EmulatorProtocol, LogsEveryCommandOldestFirstUntilCleared) {
  ProgramSide program(emulator.devicePath());
  program.exchange("VERSION");
  program.exchange("?00");
  program.exchange("NONSENSE");
  EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{"VERSION", "?00", "NONSENSE"}));
  emulator.clearLog();
  EXPECT_TRUE(emulator.commandLog().empty());
  program.exchange("RB");
  EXPECT_EQ(emulator.commandLog(), std::vector<std::string>{"RB"});
}

TEST_F(EmulatorProtocol, VersionLineAndEepromCanBeChangedWhileServing) {
  ProgramSide program(emulator.devicePath());
  emulator.setVersionLine("VERSION 2.4.0");
  EXPECT_EQ(program.exchange("VERSION"), "VERSION 2.4.0");
  std::array<uint8_t, 256> bytes{};
  bytes[0x33] = 0x7E;
  emulator.setEeprom(bytes);
  EXPECT_EQ(program.exchange("?33"), "?33=7E");
  EXPECT_EQ(program.exchange("?00"), "?00=00");
}

TEST(RealisticEeprom, HoldsAPlausibleRepeaterConfiguration) {
  const std::array<uint8_t, 256> bytes = EmulatorConfig::realisticEeprom();
  auto u16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
  EXPECT_EQ(u16(1), 1800);     // time-out
  EXPECT_EQ(bytes[14], 193);   // RogerBeep H
  EXPECT_EQ(bytes[15], 3);     // RogerBeep P
  EXPECT_EQ(u16(16), 200);     // RogerBeep N
  EXPECT_EQ(bytes[18], 0x0F);  // active levels
  EXPECT_EQ(bytes[23], 0x2B);  // features
  EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 28), "1234");
  EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 41), std::string("DB0XYZ\0\0\0", 9));
  EXPECT_EQ(u16(48) | u16(50) << 16, 8000000);  // crystal, little-endian
  for (size_t at = 52; at < bytes.size(); ++at) EXPECT_EQ(bytes[at], 0xFF) << at;
}

}  // namespace
