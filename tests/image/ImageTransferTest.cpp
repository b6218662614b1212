// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "image/EepromImage.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Records the StatusLine texts the transfers show.
class StatusRecorder : public WindowSeam {
 public:
  void setItemText(int32_t controlId, const char* text) override {
    std::lock_guard lock(mutex);
    if (controlId == StatusLineId) texts.emplace_back(text);
  }
  void setTitle(const char*) override {}
  void imageToForm(const char*) override {}
  void formToImage() override {}
  std::vector<std::string> statuses() {
    std::lock_guard lock(mutex);
    return texts;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> texts;
};

// Formatted whole: GCC 12 at -O3 takes "?" + std::string for an overlapping memcpy
// (-Werror=restrict, a false warning).
std::string readCommand(int32_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "?%02X", static_cast<unsigned>(address) & 0xFFu);
  return text;
}

std::string writeCommand(int32_t address, uint8_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "!%02X=%02X", static_cast<unsigned>(address) & 0xFFu,
                static_cast<unsigned>(value));
  return text;
}

// Progress texts for addresses 0 to last, in order.
std::vector<std::string> progress(const char* verb, int32_t last) {
  std::vector<std::string> texts;
  for (int32_t a = 0; a <= last; ++a) {
    char text[64];
    std::snprintf(text, sizeof text, "Connection established:  %s Byte 0x%X!", verb,
                  static_cast<unsigned>(a));
    texts.emplace_back(text);
  }
  return texts;
}

std::array<uint8_t, ImageSize> imageBytes(const EepromImage& image) {
  std::array<uint8_t, ImageSize> bytes;
  std::memcpy(bytes.data(), image.bytes, ImageSize);
  return bytes;
}

std::array<uint8_t, ImageSize> imageFlags(const EepromImage& image) {
  std::array<uint8_t, ImageSize> flags;
  std::memcpy(flags.data(), image.changed, ImageSize);
  return flags;
}

std::array<uint8_t, ImageSize> blockOf(const std::array<uint8_t, 256>& eeprom) {
  std::array<uint8_t, ImageSize> block;
  std::copy_n(eeprom.begin(), ImageSize, block.begin());
  return block;
}

EmulatorFaults silentAfter(int32_t commands) {
  EmulatorFaults faults;
  faults.silentAfter = commands;
  return faults;
}

EmulatorFaults errorAt(int32_t address) {
  EmulatorFaults faults;
  faults.errorAddresses = {address};
  return faults;
}

EmulatorFaults withoutHexDigits() {
  EmulatorFaults faults;
  faults.noHexDigits = true;
  return faults;
}

// An emulator on its own pseudo-terminal and an image of our own with the port open to it.
struct TransferBench {
  TransferBench() {
    started = emulator.start() && image.open(emulator.devicePath().c_str()) == 0;
    image.setStatusTarget(&window, StatusLineId);
    // Something other than what the emulator holds, with a few flags raised.
    for (int32_t i = 0; i < ImageSize; ++i) image.bytes[i] = static_cast<uint8_t>(0x80 + 3 * i);
    image.changed[4] = image.changed[30] = 1;
  }
  ~TransferBench() {
    image.close();
    emulator.stop();
  }

  ControllerEmulator emulator;
  EepromImage image;
  StatusRecorder window;
  bool started = false;
};

class ImageTransferTest : public ::testing::Test, public TransferBench {
 protected:
  void SetUp() override { ASSERT_TRUE(started); }
};

TEST_F(ImageTransferTest, ReadAllTakesTheWholeBlockAndLowersEveryFlag) {
  const TransferResult result = image.readAll();
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(result.failedAddress, -1);
  EXPECT_EQ(imageBytes(image), blockOf(emulator.eeprom()));
  EXPECT_THAT(imageFlags(image), ::testing::Each(0));
  const std::vector<std::string> texts = window.statuses();
  EXPECT_EQ(texts, progress("Reading", 51));
  ASSERT_EQ(texts.size(), 52u);
  EXPECT_EQ(texts[10], "Connection established:  Reading Byte 0xA!");
  EXPECT_EQ(texts[16], "Connection established:  Reading Byte 0x10!");
  EXPECT_EQ(texts[51], "Connection established:  Reading Byte 0x33!");
  std::vector<std::string> commands;
  for (int32_t a = 0; a < ImageSize; ++a) commands.push_back(readCommand(a));
  EXPECT_EQ(emulator.commandLog(), commands);
}

TEST(ImageTransferFaultTest, ReadAllStopsAtTheFirstFailedReadAndLeavesTheImageAsItWas) {
  const struct {
    const char* name;
    EmulatorFaults faults;
    int32_t failsAt;
  } cases[] = {
      {"silence after 5 commands", silentAfter(5), 5},
      {"ERROR for one address", errorAt(17), 17},
      {"ERROR for the last address", errorAt(51), 51},
      {"reply without hex digits", withoutHexDigits(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferBench bench;
    ASSERT_TRUE(bench.started);
    auto& [emulator, image, window, started] = bench;
    emulator.setFaults(c.faults);
    const auto bytesBefore = imageBytes(image);
    const auto flagsBefore = imageFlags(image);
    const TransferResult result = image.readAll();
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.failedAddress, c.failsAt);
    EXPECT_EQ(imageBytes(image), bytesBefore);
    EXPECT_EQ(imageFlags(image), flagsBefore);
    EXPECT_EQ(window.statuses(), progress("Reading", c.failsAt));
    std::vector<std::string> commands;
    for (int32_t a = 0; a <= c.failsAt; ++a) commands.push_back(readCommand(a));
    EXPECT_EQ(emulator.commandLog(), commands);
  }
}

TEST_F(ImageTransferTest, WriteAllSendsEveryByteAndKeepsTheFlags) {
  const auto flagsBefore = imageFlags(image);
  const TransferResult result = image.writeAll();
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(result.failedAddress, -1);
  EXPECT_EQ(blockOf(emulator.eeprom()), imageBytes(image));
  EXPECT_EQ(imageFlags(image), flagsBefore);
  EXPECT_EQ(window.statuses(), progress("Writing", 51));
  std::vector<std::string> commands;
  for (int32_t a = 0; a < ImageSize; ++a) commands.push_back(writeCommand(a, image.bytes[a]));
  EXPECT_EQ(emulator.commandLog(), commands);

  // The flags raised before stay raised, so an update sends those bytes once more.
  emulator.clearLog();
  EXPECT_TRUE(image.writeChanged().succeeded);
  EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{writeCommand(4, image.bytes[4]),
                                                             writeCommand(30, image.bytes[30])}));
}

TEST(ImageTransferFaultTest, WriteAllStopsAtTheFirstWriteThatIsNotConfirmed) {
  const struct {
    const char* name;
    EmulatorFaults faults;
    int32_t failsAt;
  } cases[] = {
      {"ERROR for one address", errorAt(9), 9},
      {"silence after 3 commands", silentAfter(3), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferBench bench;
    ASSERT_TRUE(bench.started);
    auto& [emulator, image, window, started] = bench;
    emulator.setFaults(c.faults);
    const auto before = blockOf(emulator.eeprom());
    const auto flagsBefore = imageFlags(image);
    const TransferResult result = image.writeAll();
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.failedAddress, c.failsAt);
    EXPECT_EQ(imageFlags(image), flagsBefore);
    std::vector<std::string> texts = progress("Writing", c.failsAt);
    texts.emplace_back("ERROR");
    EXPECT_EQ(window.statuses(), texts);
    std::vector<std::string> commands;
    for (int32_t a = 0; a <= c.failsAt; ++a) commands.push_back(writeCommand(a, image.bytes[a]));
    EXPECT_EQ(emulator.commandLog(), commands);
    // Nothing past the failed address reached the controller.
    const auto after = blockOf(emulator.eeprom());
    for (int32_t a = c.failsAt; a < ImageSize; ++a) EXPECT_EQ(after[a], before[a]) << a;
  }
}

TEST(ImageTransferCaseTest, WriteChangedSendsOnlyFlaggedBytesAndLowersTheirFlags) {
  const struct {
    const char* name;
    std::vector<int32_t> flagged;
  } cases[] = {
      {"no flag raised", {}},
      {"one byte changed", {5}},
      {"first and last", {0, 51}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferBench bench;
    ASSERT_TRUE(bench.started);
    auto& [emulator, image, window, started] = bench;
    std::memset(image.changed, 0, ImageSize);
    for (int32_t a : c.flagged) image.changed[a] = 1;
    const TransferResult result = image.writeChanged();
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.failedAddress, -1);
    EXPECT_THAT(imageFlags(image), ::testing::Each(0));
    // The progress runs through all 52 addresses, flagged or not.
    EXPECT_EQ(window.statuses(), progress("Writing", 51));
    std::vector<std::string> commands;
    for (int32_t a : c.flagged) commands.push_back(writeCommand(a, image.bytes[a]));
    EXPECT_EQ(emulator.commandLog(), commands);
    for (int32_t a : c.flagged) EXPECT_EQ(emulator.eeprom()[a], image.bytes[a]) << a;
  }
}

TEST(ImageTransferFaultTest, WriteChangedKeepsTheFlagsOfFailedAndUnsentBytes) {
  const struct {
    const char* name;
    EmulatorFaults faults;
  } cases[] = {
      {"ERROR for the second flagged byte", errorAt(9)},
      {"silence after the first write", silentAfter(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferBench bench;
    ASSERT_TRUE(bench.started);
    auto& [emulator, image, window, started] = bench;
    std::memset(image.changed, 0, ImageSize);
    image.changed[3] = image.changed[9] = image.changed[20] = 1;
    emulator.setFaults(c.faults);
    const TransferResult result = image.writeChanged();
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.failedAddress, 9);
    std::array<uint8_t, ImageSize> flags{};
    flags[9] = flags[20] = 1;
    EXPECT_EQ(imageFlags(image), flags);
    std::vector<std::string> texts = progress("Writing", 9);
    texts.emplace_back("ERROR");
    EXPECT_EQ(window.statuses(), texts);
    EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{writeCommand(3, image.bytes[3]),
                                                               writeCommand(9, image.bytes[9])}));

    // Once the controller answers again, the next update sends exactly what is missing.
    emulator.setFaults({});
    emulator.clearLog();
    EXPECT_TRUE(image.writeChanged().succeeded);
    EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{writeCommand(9, image.bytes[9]),
                                                               writeCommand(20, image.bytes[20])}));
    EXPECT_THAT(imageFlags(image), ::testing::Each(0));
    EXPECT_EQ(blockOf(emulator.eeprom())[9], image.bytes[9]);
    EXPECT_EQ(blockOf(emulator.eeprom())[20], image.bytes[20]);
  }
}

}  // namespace
