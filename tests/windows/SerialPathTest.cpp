// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows serial backend end to end: the worker on COM1, which the Wine prefix maps to the
// host's controller emulator (with-emulator.sh starts it with the options of each case).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "discovery/PortDiscovery.h"
#include "form/FormValues.h"
#include "image/EepromImage.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/WorkerWaits.h"
#include "tools/emulator/ControllerEmulator.h"
#include "worker/JobWorker.h"

namespace {

constexpr const char* ReceiveSuccess = "Receiving from AVR successful!";
constexpr const char* SendSuccess = "Sending to AVR successful!";
// Control 1004 shows byte 9, one byte wide.
constexpr int32_t Byte9Field = 1004;
constexpr uint8_t Untouched = 0x55;

// The commands the emulator received so far, from its traffic log ("-> COMMAND" lines).
std::vector<std::string> emulatorCommands() {
  const char* log = std::getenv("QUORVANE_EMULATOR_LOG");
  std::vector<std::string> commands;
  if (log == nullptr) return commands;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("-> ", 0) == 0) commands.push_back(line.substr(3));
  }
  return commands;
}

std::vector<uint8_t> boardBlock() {
  const auto all = EmulatorConfig::realisticEeprom();
  return {all.begin(), all.begin() + ImageSize};
}

std::vector<uint8_t> imageBytes() {
  return {eepromImage.bytes, eepromImage.bytes + ImageSize};
}

class WindowsSerialPath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("QUORVANE_EMULATOR_LOG"), nullptr) << "run me through with-emulator.sh";
    std::memset(eepromImage.bytes, Untouched, sizeof eepromImage.bytes);
    std::memset(eepromImage.changed, 0, sizeof eepromImage.changed);
    eepromImage.setStatusTarget(&window, StatusLineId);
    port.set("COM1");
    worker.start(window, port);
  }
  void TearDown() override {
    worker.stop();
    eepromImage.close();
    eepromImage.setStatusTarget(nullptr, 0);
  }

  void runJob(JobCode code, uint32_t codes = 1) {
    ASSERT_TRUE(runJobToEnd(worker, code, codes))
        << "job " << static_cast<int>(code) << " did not finish";
  }

  RecordingWindow window;
  SelectedPort port;
  JobWorker worker;  // last: stopped before the rest goes away
};

TEST_F(WindowsSerialPath, ReceiveTakesTheBoardsBlock) {
  runJob(JobCode::Receive);
  EXPECT_EQ(window.lastStatus(), ReceiveSuccess);
  EXPECT_EQ(window.lastTitle(), "Quorvane VERSION 2.3.1");
  EXPECT_EQ(imageBytes(), boardBlock());
  EXPECT_EQ(window.form.texts[Byte9Field], std::to_string(boardBlock()[9]));
  const std::vector<std::string> commands = emulatorCommands();
  ASSERT_EQ(commands.size(), 1u + ImageSize);
  EXPECT_EQ(commands.front(), "VERSION");
  EXPECT_EQ(commands.back(), "?33");
  EXPECT_FALSE(eepromImage.isOpen);  // the port is free again for the next job
}

TEST_F(WindowsSerialPath, SendUpdateWritesOnlyTheEditedByte) {
  runJob(JobCode::Receive);
  ASSERT_EQ(window.lastStatus(), ReceiveSuccess);
  ASSERT_NE(boardBlock()[9], 77);
  {
    std::lock_guard lock(window.mutex);
    window.form.texts[Byte9Field] = "77";
  }
  const size_t before = emulatorCommands().size();
  runJob(JobCode::SendChanged, 2);  // the send and the reset that follows it
  const std::vector<std::string> commands = emulatorCommands();
  ASSERT_GT(commands.size(), before);
  std::vector<std::string> writes;
  for (size_t i = before; i < commands.size(); ++i) {
    if (commands[i][0] == '!') writes.push_back(commands[i]);
  }
  EXPECT_EQ(writes, std::vector<std::string>{"!09=4D"});
  EXPECT_EQ(commands.back(), "RESET");
  const std::vector<std::string> statuses = window.statuses();
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), SendSuccess), statuses.end());
  EXPECT_EQ(window.lastStatus(), "Reset executed");

  // What the board holds now, read back over the same port.
  std::memset(eepromImage.bytes, Untouched, sizeof eepromImage.bytes);
  runJob(JobCode::Receive);
  std::vector<uint8_t> expected = boardBlock();
  expected[9] = 77;
  EXPECT_EQ(imageBytes(), expected);
}

// The emulator answers the version and bytes 0 to 0x1C, then nothing.
TEST_F(WindowsSerialPath, SilentBoardStopsTheReceiveAtItsByte) {
  runJob(JobCode::Receive);
  EXPECT_EQ(window.lastStatus(), "Receiving from AVR failed at Byte 0x1D!");
  EXPECT_EQ(imageBytes(), std::vector<uint8_t>(ImageSize, Untouched));
  EXPECT_EQ(emulatorCommands().size(), 1u + 0x1D + 1);
  EXPECT_FALSE(eepromImage.isOpen);
}

// Windows names a port that is not there by its COM name alone.
TEST_F(WindowsSerialPath, MissingPortIsNamedOnTheStatusLine) {
  port.set("COM9");
  runJob(JobCode::Receive);
  EXPECT_EQ(window.lastStatus(), "Error opening COM9: no such device! Is the adapter plugged in?");
  EXPECT_EQ(imageBytes(), std::vector<uint8_t>(ImageSize, Untouched));
  EXPECT_TRUE(emulatorCommands().empty());
}

// The system's list of serial ports holds the COM1 that the prefix maps, by its device name.
TEST_F(WindowsSerialPath, ComOneIsInTheSystemsListOfPorts) {
  const std::vector<SerialDevice> found = findSerialDevices();
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().path, "COM1");
  EXPECT_EQ(found.front().systemName, "\\Device\\Serial0");
  const std::optional<SerialDevice> com1 = portDevice("COM1", found);
  ASSERT_TRUE(com1);
  EXPECT_EQ(com1->shownName(), "\\Device\\Serial0");
  EXPECT_FALSE(portDevice("COM9", found));
}

}  // namespace
