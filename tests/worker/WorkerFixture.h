// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "image/EepromImage.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/WorkerWaits.h"
#include "tools/emulator/ControllerEmulator.h"
#include "worker/JobWorker.h"

inline constexpr const char* VersionError =
    "Error getting Version-ID from AVR! Is the AVR connected?";
inline constexpr const char* MissingPort = "/nonexistent/quorvane-tty";

inline int countOf(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

inline bool contains(const std::vector<std::string>& lines, const std::string& text) {
  return countOf(lines, text) > 0;
}

// The byte writes ("!AA=VV") among the commands.
inline std::vector<std::string> writesIn(const std::vector<std::string>& log) {
  std::vector<std::string> writes;
  for (const std::string& line : log) {
    if (!line.empty() && line[0] == '!') writes.push_back(line);
  }
  return writes;
}

// A worker on the global image, talking to one emulated controller, reporting to a recorder.
class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eepromImage.close();
    std::memset(eepromImage.bytes, 0, sizeof eepromImage.bytes);
    std::memset(eepromImage.changed, 0, sizeof eepromImage.changed);
    eepromImage.setStatusTarget(&window, StatusLineId);
    ASSERT_TRUE(emulator.start());
    port.set(emulator.devicePath().c_str());
    worker.start(window, port);
  }

  void TearDown() override {
    worker.stop();
    eepromImage.close();
    eepromImage.setStatusTarget(nullptr, 0);
  }

  // Submits code and waits until the worker has finished `codes` more codes (a successful send
  // is two: the send and the reset it queues) and nothing is left pending.
  void runJob(JobCode code, uint32_t codes = 1) {
    ASSERT_TRUE(runJobToEnd(worker, code, codes))
        << "job " << static_cast<int>(code) << " did not finish";
  }

  // Runs code against a controller whose settings are changed for that job only.
  void runJobWithFaults(JobCode code, const EmulatorFaults& faults) {
    emulator.setFaults(faults);
    runJob(code);
    emulator.setFaults({});
  }

  // Waits until the emulator has received the line (the worker is then inside that job).
  void waitForCommand(const std::string& line) {
    ASSERT_TRUE(eventually([&] { return contains(emulator.commandLog(), line); })) << line;
  }

  std::vector<uint8_t> controllerBlock() const {
    const auto all = emulator.eeprom();
    return {all.begin(), all.begin() + ImageSize};
  }
  static std::vector<uint8_t> imageBytes() {
    return {eepromImage.bytes, eepromImage.bytes + ImageSize};
  }
  static std::vector<uint8_t> imageFlags() {
    return {eepromImage.changed, eepromImage.changed + ImageSize};
  }

  RecordingWindow window;
  SelectedPort port;
  ControllerEmulator emulator;
  JobWorker worker;  // last: stopped before the rest goes away
};
