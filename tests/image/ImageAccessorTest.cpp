// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "image/EepromImage.h"

namespace {

struct ByteState {
  int32_t address;
  uint8_t value;
  uint8_t flag;
};

enum class Width { U8, U16, U32 };

struct SetCase {
  const char* name;
  std::vector<ByteState> before;
  Width width;
  int32_t offset;
  int32_t value;
  // Every byte and flag not listed must be as before.
  std::vector<ByteState> after;
};

template <typename Image>
void applyState(Image& image, const std::vector<ByteState>& states) {
  for (const ByteState& s : states) {
    image.bytes[s.address] = s.value;
    image.changed[s.address] = s.flag;
  }
}

template <typename Image>
void store(Image& image, Width width, int32_t offset, int32_t value) {
  switch (width) {
    case Width::U8:
      image.setU8(offset, value);
      break;
    case Width::U16:
      image.setU16(offset, value);
      break;
    case Width::U32:
      image.setU32(offset, value);
      break;
  }
}

TEST(EepromImageTest, StartsWithZeroBytesLoweredFlagsAndNoStatusTarget) {
  EepromImage image;
  for (int32_t i = 0; i < ImageSize; ++i) {
    EXPECT_EQ(image.getU8(i), 0) << i;
    EXPECT_EQ(image.changed[i], 0) << i;
  }
  EXPECT_EQ(image.statusWindow, nullptr);
  EXPECT_EQ(image.statusControlId, 0);
  image.showStatus("nobody listens");  // no target yet: must simply do nothing
}

// The accessors are the block's; the device object gives them under the same names.
template <typename Image>
class AccessorTest : public ::testing::Test {};
using Images = ::testing::Types<ParameterBlock, EepromImage>;
TYPED_TEST_SUITE(AccessorTest, Images);

TYPED_TEST(AccessorTest, SettersStoreLittleEndianAndRaiseFlagsOfChangedBytesOnly) {
  const SetCase cases[] = {
      {"u8 keeps low eight bits", {}, Width::U8, 5, 0x1FF, {{5, 0xFF, 1}}},
      {"u8 same byte keeps lowered flag", {{5, 0xFF, 0}}, Width::U8, 5, 0x1FF, {{5, 0xFF, 0}}},
      {"u8 same byte keeps raised flag", {{7, 0x10, 1}}, Width::U8, 7, 0x10, {{7, 0x10, 1}}},
      {"u16 flags per byte",
       {{10, 0x34, 0}},
       Width::U16,
       10,
       0x1234,
       {{10, 0x34, 0}, {11, 0x12, 1}}},
      {"u16 ignores bits 16 to 31", {}, Width::U16, 20, 0x7FFF0102, {{20, 0x02, 1}, {21, 0x01, 1}}},
      {"u16 negative", {}, Width::U16, 20, -1, {{20, 0xFF, 1}, {21, 0xFF, 1}}},
      {"u32 minus one at the end",
       {},
       Width::U32,
       48,
       -1,
       {{48, 0xFF, 1}, {49, 0xFF, 1}, {50, 0xFF, 1}, {51, 0xFF, 1}}},
      {"u32 zero bytes unchanged", {}, Width::U32, 0, 0x00010000, {{2, 0x01, 1}}},
      // Offsets reaching outside the block: the bytes inside are stored, the rest skipped.
      {"u16 past the end", {}, Width::U16, 51, 0xABCD, {{51, 0xCD, 1}}},
      {"u32 past the end", {}, Width::U32, 50, 0x44332211, {{50, 0x11, 1}, {51, 0x22, 1}}},
      {"u32 before the start", {}, Width::U32, -2, 0x44332211, {{0, 0x33, 1}, {1, 0x44, 1}}},
      {"u16 before the start", {}, Width::U16, -1, 0x0102, {{0, 0x01, 1}}},
      {"u8 at 52", {}, Width::U8, 52, 0x55, {}},
      {"u8 at -1", {}, Width::U8, -1, 0x55, {}},
      {"u32 at INT32_MAX", {}, Width::U32, INT32_MAX, -1, {}},
      {"u32 at INT32_MIN", {}, Width::U32, INT32_MIN, -1, {}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam image;
    applyState(image, c.before);
    uint8_t expectedBytes[ImageSize];
    uint8_t expectedFlags[ImageSize];
    std::memcpy(expectedBytes, image.bytes, ImageSize);
    std::memcpy(expectedFlags, image.changed, ImageSize);
    for (const ByteState& s : c.after) {
      expectedBytes[s.address] = s.value;
      expectedFlags[s.address] = s.flag;
    }
    store(image, c.width, c.offset, c.value);
    for (int32_t i = 0; i < ImageSize; ++i) {
      EXPECT_EQ(image.bytes[i], expectedBytes[i]) << "byte " << i;
      EXPECT_EQ(image.changed[i], expectedFlags[i]) << "flag " << i;
    }
  }
}

TYPED_TEST(AccessorTest, StoringTheOldValueAgainLeavesTheFlagRaised) {
  TypeParam image;
  image.setU8(3, 0x42);
  image.setU8(3, 0);
  EXPECT_EQ(image.getU8(3), 0);
  EXPECT_EQ(image.changed[3], 1);
}

struct GetCase {
  const char* name;
  std::vector<ByteState> bytes;
  Width width;
  int32_t offset;
  uint32_t expected;
};

template <typename Image>
uint32_t load(const Image& image, Width width, int32_t offset) {
  switch (width) {
    case Width::U8:
      return static_cast<uint32_t>(image.getU8(offset));
    case Width::U16:
      return static_cast<uint32_t>(image.getU16(offset));
    case Width::U32:
      return image.getU32(offset);
  }
  return 0;
}

TYPED_TEST(AccessorTest, GettersReadLittleEndianZeroExtendedAndZeroOutsideTheBlock) {
  const std::vector<ByteState> minutes = {{48, 0x2C, 0}, {49, 0x01, 0}};
  const std::vector<ByteState> minutesHigh = {{48, 0x2C, 0}, {49, 0x01, 0}, {50, 0x01, 0}};
  const std::vector<ByteState> ones = {{20, 0xFF, 0}, {21, 0xFF, 0}, {22, 0xFF, 0}, {23, 0xFF, 0}};
  const std::vector<ByteState> start = {{0, 0x11, 0}, {1, 0x22, 0}, {2, 0x33, 0}};
  const GetCase cases[] = {
      {"u32 of 2C 01 00 00", minutes, Width::U32, 48, 300},
      {"u16 of 2C 01", minutes, Width::U16, 48, 300},
      {"u8 low", minutes, Width::U8, 48, 44},
      {"u8 high", minutes, Width::U8, 49, 1},
      {"u32 third byte", minutesHigh, Width::U32, 48, 65536 + 300},
      {"u16 never negative", ones, Width::U16, 20, 65535},
      {"u8 never negative", ones, Width::U8, 20, 255},
      {"u32 all ones", ones, Width::U32, 20, 0xFFFFFFFFu},
      {"u16 past the end", {{51, 0xAB, 1}}, Width::U16, 51, 0xAB},
      {"u32 past the end", {{50, 0x01, 1}, {51, 0x02, 1}}, Width::U32, 50, 0x0201},
      {"u32 before the start", start, Width::U32, -1, 0x33221100},
      {"u8 at 52", {}, Width::U8, 52, 0},
      {"u8 at -1", {}, Width::U8, -1, 0},
      {"u32 at INT32_MAX", {}, Width::U32, INT32_MAX, 0},
      {"u32 at INT32_MIN", start, Width::U32, INT32_MIN, 0},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam image;
    // Raised flags right behind the bytes: a read past the end of bytes would pick them up.
    for (uint8_t& flag : image.changed) flag = 1;
    applyState(image, c.bytes);
    EXPECT_EQ(load(image, c.width, c.offset), c.expected);
  }
}

class StatusRecorder : public WindowSeam {
 public:
  void setItemText(int32_t controlId, const char* text) override {
    items.push_back(std::to_string(controlId) + ":" + text);
  }
  void setTitle(const char*) override {}
  void imageToForm(const char*) override {}
  void formToImage() override {}
  std::vector<std::string> items;
};

TEST(EepromImageTest, ShowStatusReplacesTheTextOfTheTargetControl) {
  EepromImage image;
  StatusRecorder window;
  image.setStatusTarget(&window, StatusLineId);
  image.showStatus("first");
  image.showStatus("second");
  EXPECT_EQ(window.items, (std::vector<std::string>{"1001:first", "1001:second"}));
}

}  // namespace
