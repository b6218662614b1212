// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "form/FormValues.h"
#include "form/ParameterTable.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes imageBytes(const ParameterBlock& block, int32_t offset, int32_t count) {
  return Bytes(block.bytes + offset, block.bytes + offset + count);
}

std::vector<int32_t> flaggedOffsets(const ParameterBlock& block) {
  std::vector<int32_t> offsets;
  for (int32_t i = 0; i < ImageSize; ++i) {
    if (block.changed[i]) offsets.push_back(i);
  }
  return offsets;
}

void fillImage(ParameterBlock& block, uint8_t value) {
  for (int32_t i = 0; i < ImageSize; ++i) block.bytes[i] = value;
}

// An image with every parameter set to a plausible value and no bit or byte the form cannot show.
void loadRealisticImage(ParameterBlock& block) {
  const uint8_t bytes[ImageSize] = {
      0x7E, 0x2C, 0x01, 0x58, 0x02, 0x0A, 0x00, 0x32, 0x00, 0x14,  // 0-9
      0x03, 0x05, 0x0F, 0x00, 0xFA, 0x02, 0x28, 0x00, 0x0B, 0x02,  // 10-19
      0x1E, 0x00, 0x05, 0x2D, '1',  '2',  '3',  0x00, 0x32, 0x2C,  // 20-29
      0x01, 0x07, 'D',  'B',  '0',  'X',  'Y',  'Z',  0x00, 0x00,  // 30-39
      0x00, 0x64, 0xC8, 0x00, 0xF0, 0x03, 0x10, 0x00, 0x00, 0x24,  // 40-49
      0xF4, 0x00,                                                  // 50-51: 16000000 Hz
  };
  for (int32_t i = 0; i < ImageSize; ++i) block.bytes[i] = bytes[i];
}

TEST(FormToImage, StartupFormGivesZerosLevelsHighAndTheCharacterZero) {
  ParameterBlock image;
  fillImage(image, 0xEE);
  formValuesToImage(startupFormValues(), image);

  Bytes expected(ImageSize, 0x00);
  expected[0] = 0xEE;  // not part of the form
  expected[18] = 0x0F;
  expected[24] = '0';
  expected[32] = '0';
  EXPECT_EQ(imageBytes(image, 0, ImageSize), expected);
  EXPECT_EQ(image.changed[0], 0);
}

TEST(FormToImage, EmptyFormStoresZerosAndAllLevelsLow) {
  ParameterBlock image;
  fillImage(image, 0xEE);
  formValuesToImage(FormValues{}, image);
  Bytes expected(ImageSize, 0x00);
  expected[0] = 0xEE;
  EXPECT_EQ(imageBytes(image, 0, ImageSize), expected);
}

struct FieldCase {
  const char* name;
  int32_t controlId;
  std::string text;
  int32_t offset;
  Bytes expected;
};

// One field edited on the start-up form, the bytes of its row afterwards.
TEST(FormToImage, FieldTextsToBytes) {
  const FieldCase cases[] = {
      {"digits then letters", 1007, "12abc", 10, {0x0C}},
      {"letters only", 1007, "abc", 10, {0x00}},
      {"empty", 1007, "", 10, {0x00}},
      {"leading space", 1007, " 7", 10, {0x07}},
      {"plus sign", 1007, "+5", 10, {0x05}},
      {"-1 in one byte", 1007, "-1", 10, {0xFF}},
      {"-1 in two bytes", 1002, "-1", 1, {0xFF, 0xFF}},
      {"-1 in the crystal", 1043, "-1", 48, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"300 in one byte", 1007, "300", 10, {0x2C}},
      {"2^16 + 5 in two bytes", 1002, "65541", 1, {0x05, 0x00}},
      {"two bytes little-endian", 1036, "4660", 46, {0x34, 0x12}},
      // A whole number the field holds is stored whole, past nine characters too; any other
      // text is read from its first nine.
      {"ten-digit crystal", 1043, "1234567890", 48, {0xD2, 0x02, 0x96, 0x49}},
      {"lowest crystal", 1043, "-2147483648", 48, {0x00, 0x00, 0x00, 0x80}},
      {"zeros past nine", 1007, "0000000012", 10, {0x0C}},
      {"ten digits beyond the crystal", 1043, "9999999999", 48, {0xFF, 0xC9, 0x9A, 0x3B}},
      {"blanks around a number", 1002, " 70 ", 1, {0x46, 0x00}},
      {"nine-digit crystal", 1043, "999999999", 48, {0xFF, 0xC9, 0x9A, 0x3B}},
      {"DTMF of five", 1020, "12345", 24, {'1', '2', '3', '4'}},
      {"DTMF of two", 1020, "12", 24, {'1', '2', 0x00, 0x00}},
      {"DTMF empty", 1020, "", 24, {0x00, 0x00, 0x00, 0x00}},
      {"Morse ABC", 1026, "ABC", 32, {'A', 'B', 'C', 0, 0, 0, 0, 0, 0}},
      {"Morse of nine", 1026, "ABCDEFGHI", 32, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'}},
      {"Morse of ten", 1026, "ABCDEFGHIJ", 32, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'}},
      {"Morse bytes kept raw", 1026, "\xC4\xD6", 32, {0xC4, 0xD6, 0, 0, 0, 0, 0, 0, 0}},
      {"Morse ends at a 0 byte",
       1026,
       std::string("AB\0CD", 5),
       32,
       {'A', 'B', 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    FormValues form = startupFormValues();
    form.texts[c.controlId] = c.text;
    ParameterBlock image;
    formValuesToImage(form, image);
    EXPECT_EQ(imageBytes(image, c.offset, static_cast<int32_t>(c.expected.size())), c.expected);
  }
}

struct DisplayCase {
  const char* name;
  int32_t offset;
  Bytes bytes;
  int32_t controlId;
  std::string expected;
};

TEST(ImageToForm, BytesToFieldTexts) {
  const DisplayCase cases[] = {
      {"one byte unsigned", 10, {0xFF}, 1007, "255"},
      {"two bytes unsigned", 1, {0xFF, 0xFF}, 1002, "65535"},
      {"two bytes little-endian", 46, {0x34, 0x12}, 1036, "4660"},
      {"crystal signed", 48, {0xFF, 0xFF, 0xFF, 0xFF}, 1043, "-1"},
      {"crystal of ten digits", 48, {0x00, 0xCA, 0x9A, 0x3B}, 1043, "1000000000"},
      {"crystal at 2^31", 48, {0x00, 0x00, 0x00, 0x80}, 1043, "-2147483648"},
      {"DTMF of four", 24, {'1', '2', '3', '4'}, 1020, "1234"},
      {"DTMF with second byte 0", 24, {'1', 0x00, '3', '4'}, 1020, "1"},
      {"DTMF empty", 24, {0x00, '2', '3', '4'}, 1020, ""},
      // Byte 41 follows the Morse text: it must not run into it.
      {"Morse of nine", 32, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 0x41}, 1026, "ABCDEFGHI"},
      {"Morse raw bytes", 32, {0xC4, 0xD6, 0x00}, 1026, "\xC4\xD6"},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterBlock image;
    for (size_t i = 0; i < c.bytes.size(); ++i) image.bytes[c.offset + i] = c.bytes[i];
    FormValues form;
    imageToFormValues(image, form);
    EXPECT_EQ(form.texts[c.controlId], c.expected);
  }
}

TEST(ImageToForm, LevelAndFeatureBits) {
  const struct {
    uint8_t levels;
    uint8_t features;
    std::vector<int32_t> checkedIds;
  } cases[] = {
      // Squelch High, Ansage Low, PTT High, 1750 Hz Low; the high bits are not shown.
      {0x05, 0x00, {1046, 1049, 1050, 1057}},
      {0xF5, 0xC0, {1046, 1049, 1050, 1057}},
      {0x0F, 0x21, {1046, 1048, 1050, 1056, 1052, 1062}},
      {0x00, 0x3F, {1047, 1049, 1051, 1057, 1052, 1058, 1059, 1060, 1061, 1062}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "byte 18 = " << int(c.levels) << ", byte 23 = " << int(c.features));
    ParameterBlock image;
    image.bytes[18] = c.levels;
    image.bytes[23] = c.features;
    FormValues form;
    imageToFormValues(image, form);
    std::vector<int32_t> checked;
    for (const auto& [id, on] : form.checked) {
      if (on) checked.push_back(id);
    }
    std::vector<int32_t> expected = c.checkedIds;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(checked, expected);
    EXPECT_EQ(form.checked.size(), 8u + 6u);
  }
}

TEST(FormToImage, OnlyHighButtonsCount) {
  const struct {
    const char* name;
    std::vector<std::pair<int32_t, bool>> clicks;
    uint8_t expected;
  } cases[] = {
      {"Ansage Low", {{1048, false}, {1049, true}}, 0x0D},
      {"neither Squelch button", {{1046, false}, {1047, false}}, 0x0E},
      {"both PTT buttons", {{1051, true}}, 0x0F},
      {"all Low", {{1046, false}, {1048, false}, {1050, false}, {1056, false}}, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormValues form = startupFormValues();
    for (const auto& [id, on] : c.clicks) form.checked[id] = on;
    ParameterBlock image;
    formValuesToImage(form, image);
    EXPECT_EQ(image.bytes[18], c.expected);
  }
}

TEST(FormToImage, FeatureCheckboxesToBits) {
  FormValues form = startupFormValues();
  form.checked[1052] = true;
  form.checked[1062] = true;
  ParameterBlock image;
  formValuesToImage(form, image);
  EXPECT_EQ(image.bytes[23], 0x21);
}

// Images whose every bit and byte the form can show come back unchanged, without a flag.
TEST(RoundTrip, UneditedFormRaisesNoFlag) {
  const struct {
    const char* name;
    void (*load)(ParameterBlock&);
  } cases[] = {
      {"realistic", loadRealisticImage},
      {"all zero", [](ParameterBlock& block) { fillImage(block, 0x00); }},
      {"widest values",
       [](ParameterBlock& block) {
         fillImage(block, 0xFF);  // also crystal -1 and full character fields of 0xFF
         block.bytes[18] = 0x0F;
         block.bytes[23] = 0x3F;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterBlock image;
    c.load(image);
    Bytes before = imageBytes(image, 0, ImageSize);
    FormValues form;
    imageToFormValues(image, form);
    formValuesToImage(form, image);
    EXPECT_EQ(imageBytes(image, 0, ImageSize), before);
    EXPECT_EQ(flaggedOffsets(image), std::vector<int32_t>{});
  }
}

// What the form cannot show is lost on the way back, and the bytes concerned are flagged.
TEST(RoundTrip, UnshownContentIsStoredBackClearedAndFlagged) {
  const struct {
    const char* name;
    int32_t offset;
    Bytes bytes;
    Bytes storedBack;
  } cases[] = {
      {"high bits of the levels", 18, {0xF5}, {0x05}},
      {"high bits of the features", 23, {0xE1}, {0x21}},
      {"bytes after a 0 in the DTMF code", 24, {'1', 0x00, '3', '4'}, {'1', 0, 0, 0}},
      // Shown in full, it comes back whole: nothing lost, nothing flagged.
      {"crystal of ten digits", 48, {0x00, 0xCA, 0x9A, 0x3B}, {0x00, 0xCA, 0x9A, 0x3B}},
      {"crystal of eleven characters", 48, {0x00, 0x36, 0x65, 0xC4}, {0x00, 0x36, 0x65, 0xC4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterBlock image;
    for (size_t i = 0; i < c.bytes.size(); ++i) image.bytes[c.offset + i] = c.bytes[i];
    FormValues form;
    imageToFormValues(image, form);
    formValuesToImage(form, image);
    auto count = static_cast<int32_t>(c.storedBack.size());
    EXPECT_EQ(imageBytes(image, c.offset, count), c.storedBack);
    std::vector<int32_t> expectedFlags;
    for (int32_t i = 0; i < count; ++i) {
      if (c.bytes[i] != c.storedBack[i]) expectedFlags.push_back(c.offset + i);
    }
    EXPECT_EQ(flaggedOffsets(image), expectedFlags);
  }
}

TEST(RoundTrip, EditRaisesOnlyTheFlagsOfItsBytes) {
  ParameterBlock image;
  loadRealisticImage(image);
  FormValues form;
  imageToFormValues(image, form);
  form.texts[1015] = "286";  // 0x011E after 0x001E: only the high byte differs
  form.texts[1026] = "DB0XY";
  formValuesToImage(form, image);
  EXPECT_EQ(flaggedOffsets(image), (std::vector<int32_t>{21, 37}));
}

}  // namespace
