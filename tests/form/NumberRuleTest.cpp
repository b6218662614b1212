// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "form/NumberRule.h"

namespace {

struct TextCase {
  std::string text;
  int32_t expected;
};

TEST(NumberRule, TextToNumber) {
  const TextCase cases[] = {
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {" 7", 7},
      {"+5", 5},
      {"-1", -1},
      {"007", 7},
      {"5 6", 5},
      {"\t\n\v\f\r 42", 42},
      {"- 5", 0},
      {"+-5", 0},
      {"--5", 0},
      {"-", 0},
      {"\xA0"
       "5",
       0},  // only the C white space is skipped
      {"999999999", 999999999},
      {"-99999999", -99999999},
      {"1234567890", 123456789},  // only the first nine characters count
      {"-123456789", -12345678},
      {"99999999999999999999", 999999999},
      {"        7", 7},   // eight spaces: the digit is the ninth character
      {"         7", 0},  // nine spaces: the digit is cut off
      {std::string("1\0"
                   "2",
                   3),
       1},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(numberFromText(c.text), c.expected);
  }
}

TEST(NumberRule, NumberToText) {
  const struct {
    int32_t value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {1000000000, "1000000000"},
      {std::numeric_limits<int32_t>::max(), "2147483647"},
      {std::numeric_limits<int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(numberToText(c.value), c.expected);
  }
}

}  // namespace
