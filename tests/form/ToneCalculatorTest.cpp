// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "form/ToneCalculator.h"

namespace {

constexpr const char* NoValue = "No valid value";
constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

struct ToneCase {
  const char* name;
  int32_t h, p, n, f;
  const char* frequency;
  const char* duration;
};

TEST(ToneCalculator, Readouts) {
  const char* off = RogerBeepTone.offText;
  const ToneCase cases[] = {
      {"start-up form", 0, 0, 0, 0, off, off},
      {"P 0 with valid inputs", 252, 0, 4, 768, off, off},
      {"P 0 at H 255", 255, 0, 4, 768, off, off},
      {"divisor 6", 252, 1, 4, 768, "128", "15"},
      {"divisor 80", 250, 2, 3, 960, "12", "125"},
      {"divisor 128", 253, 3, 5, 25600, "100", "25"},
      {"divisor 512", 254, 4, 1, 512, "1", "500"},
      {"divisor 2048, frequency 0", 254, 5, 1, 999, "0", NoValue},
      {"duration below 1 ms", 254, 1, 1, 10000, "5000", "0"},
      {"H 0", 0, 1, 4, 768, NoValue, NoValue},
      {"F 0", 252, 1, 4, 0, NoValue, NoValue},
      {"P 6", 252, 6, 4, 768, "0", NoValue},
      {"P -1", 252, -1, 4, 768, "0", NoValue},
      {"P 6 at H 255", 255, 6, 4, 768, "0", NoValue},
      {"N 0", 252, 1, 0, 768, "128", NoValue},
      {"frequency truncates to 0", 1, 1, 4, 100, "0", NoValue},
      {"H beyond one byte", 300, 1, 10, 900, "-10", "-500"},
      {"H 255, P 1", 255, 1, 4, 768, NoValue, NoValue},
      {"H 255, P 5", 255, 5, 4, 768, NoValue, NoValue},
      // (255 - H) * d(P) is 0 modulo 2^32: 2^21 * 2048 and 2^23 * 512.
      {"wrapped zero divisor, P 5", 255 + (1 << 21), 5, 4, 768, NoValue, NoValue},
      {"wrapped zero divisor below, P 5", 255 - (1 << 21), 5, 4, 768, NoValue, NoValue},
      {"wrapped zero divisor, P 4", 255 + (1 << 23), 4, 4, 768, NoValue, NoValue},
      {"wrapped zero divisor, P 1", 255 - (1 << 30) - (1 << 30), 1, 4, 768, NoValue, NoValue},
      // 255 - INT32_MIN wraps to INT32_MIN + 255; times 2 wraps to 510.
      {"H INT32_MIN", Int32Min, 1, 1, 1020, "2", "250"},
      // N * 1000 wraps to -1000; -1000 / 256 truncates toward zero.
      {"N wraps", 252, 1, Int32Max, 768, "128", "-3"},
      {"F INT32_MIN", 254, 1, 1, Int32Min, "-1073741824", "0"},
  };
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(c.name);
    ToneReadout readout = computeToneReadout(c.h, c.p, c.n, c.f, off);
    EXPECT_EQ(readout.frequency, c.frequency);
    EXPECT_EQ(readout.duration, c.duration);
  }
}

TEST(ToneCalculator, EachToneShowsItsOwnOffText) {
  for (const ToneFields& tone : {RogerBeepTone, MorseTone}) {
    SCOPED_TRACE(tone.offText);
    ToneReadout readout = computeToneReadout(0, 0, 0, 0, tone.offText);
    EXPECT_EQ(readout.frequency, tone.offText);
    EXPECT_EQ(readout.duration, tone.offText);
  }
  EXPECT_STREQ(RogerBeepTone.offText, "RB disabled");
  EXPECT_STREQ(MorseTone.offText, "Morse disabled");
}

// Each tone takes its own three fields and the shared crystal field, read by the number rule.
TEST(ToneCalculator, FormReadoutsTakeEachToneFromItsOwnFields) {
  const std::map<int32_t, std::string> texts = {
      {1010, "252"},   {1011, "1"},  {1012, "4"},   // RogerBeep: H, P, N
      {1034, " 250x"}, {1035, "+2"}, {1036, "10"},  // Morse: H, P, N
      {1043, "960"},                                // F
  };
  const auto fieldText = [&texts](int32_t id) -> const std::string& { return texts.at(id); };
  const ToneReadout roger = formToneReadout(RogerBeepTone, fieldText);
  EXPECT_EQ(roger.frequency, "160");  // 960 / (3 * 2)
  EXPECT_EQ(roger.duration, "12");    // 4 * 1000 / 320
  const ToneReadout morse = formToneReadout(MorseTone, fieldText);
  EXPECT_EQ(morse.frequency, "12");  // 960 / (5 * 16)
  EXPECT_EQ(morse.duration, "416");  // 10 * 1000 / 24
}

}  // namespace
