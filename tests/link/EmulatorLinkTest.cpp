// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/ControllerLink.h"
#include "tools/emulator/ControllerEmulator.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

class EmulatorLinkTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    EmulatorConfig config;
    config.paced = GetParam();
    emulator = std::make_unique<ControllerEmulator>(config);
    ASSERT_TRUE(emulator->start());
    CaptureStdout();
    ASSERT_EQ(link.open(emulator->devicePath().c_str()), 0);
    GetCapturedStdout();
  }
  void TearDown() override {
    link.close();
    if (emulator) emulator->stop();
  }
  std::unique_ptr<ControllerEmulator> emulator;
  ControllerLink link;
};

// At wire speed the LF arrives a character time after the CR; taken with its line, every
// reply still answers its own command.
TEST_P(EmulatorLinkTest, EveryReplyAnswersItsOwnCommand) {
  const auto eeprom = emulator->eeprom();
  CaptureStdout();
  char version[20];
  EXPECT_EQ(link.queryVersion(version), VersionResult::VersionReply);
  EXPECT_STREQ(version, "VERSION 2.3.1");
  for (int32_t address = 0; address < 8; ++address) {
    SCOPED_TRACE(address);
    uint8_t value = 0;
    EXPECT_TRUE(link.readEepromByteChecked(address, value));
    EXPECT_EQ(value, eeprom[address]);
  }
  EXPECT_EQ(link.writeEepromByte(3, 0x5A), WriteResult::Ok);
  EXPECT_EQ(link.readEepromByte(3), 0x5A);
  EXPECT_EQ(link.setPttOff(), CommandResult::Ok);
  EXPECT_EQ(link.queryVersion(version), VersionResult::VersionReply);
  GetCapturedStdout();
  const auto log = emulator->commandLog();
  ASSERT_EQ(log.size(), 13u);
  EXPECT_EQ(log.front(), "VERSION");
  EXPECT_EQ(log[10], "?03");
  EXPECT_EQ(log[11], "PTTOFF");
}

TEST_P(EmulatorLinkTest, OverlongRepliesAreCutAndTheLinkStaysInStep) {
  EmulatorFaults faults;
  faults.overlongReplies = true;
  emulator->setFaults(faults);
  const auto eeprom = emulator->eeprom();
  CaptureStdout();
  for (int32_t address = 0; address < 4; ++address) {
    SCOPED_TRACE(address);
    uint8_t value = 0;
    EXPECT_TRUE(link.readEepromByteChecked(address, value));
    EXPECT_EQ(value, eeprom[address]);
  }
  EXPECT_EQ(link.testRogerBeep(), CommandResult::Ok);
  GetCapturedStdout();
}

TEST_P(EmulatorLinkTest, APulledCableEndsInNoReply) {
  emulator->pullCable();
  CaptureStdout();
  EXPECT_EQ(link.resetController(), CommandResult::NoReply);
  std::string said = GetCapturedStdout();
  EXPECT_NE(said.find("Error during Write-Operation\n"), std::string::npos);
  EXPECT_TRUE(link.hasTimedOut());
}

INSTANTIATE_TEST_SUITE_P(Pacing, EmulatorLinkTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Paced" : "Instant"; });

}  // namespace
