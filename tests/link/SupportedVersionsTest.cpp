// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/SupportedVersions.h"

namespace {

// Records what the version check shows in the window.
class WindowRecorder : public WindowSeam {
 public:
  void setItemText(int32_t controlId, const char* text) override {
    items.emplace_back(std::to_string(controlId) + ":" + text);
  }
  void setTitle(const char* text) override { titles.emplace_back(text); }
  void imageToForm(const char*) override {}
  void formToImage() override {}

  std::vector<std::string> items;
  std::vector<std::string> titles;
};

TEST(SupportedVersions, AreTheSixVersionsNewestFirst) {
  const std::vector<std::string> expected = {"VERSION 2.3.1", "VERSION 2.3.0", "VERSION 2.2.3",
                                             "VERSION 2.2.2", "VERSION 2.2.1", "VERSION 2.2.0"};
  EXPECT_EQ(std::vector<std::string>(SupportedVersions, SupportedVersions + SupportedVersionCount),
            expected);
}

TEST(HexPairValue, FollowsTheDigitRuleWithoutChecking) {
  struct Case {
    char high, low;
    int32_t value;
  };
  const Case cases[] = {
      {'0', '0', 0},
      {'0', '9', 9},
      {'0', 'A', 10},
      {'3', 'C', 60},
      {'F', 'F', 255},
      {'A', '0', 160},
      {'7', 'F', 127},
      // Not validated: lower case letters count from 'A', others from '0'.
      {'f', 'f', 767},
      {'G', '0', 256},
      {'0', 'a', 42},
      {'\0', '\0', -48},     // (-48 << 4) | -48
      {'\xC4', '0', -1728},  // a negative character code: (-108 << 4) | 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((std::string{c.high, c.low}));
    EXPECT_EQ(hexPairValue(c.high, c.low), c.value);
  }
}

TEST(AcceptVersion, TakesOnlyAWholeEntryAndTitlesTheWindow) {
  struct Case {
    const char* reply;
    int32_t accepted;
  };
  const Case cases[] = {
      {"VERSION 2.3.1", 1},  {"VERSION 2.3.0", 1},
      {"VERSION 2.2.3", 1},  {"VERSION 2.2.2", 1},
      {"VERSION 2.2.1", 1},  {"VERSION 2.2.0", 1},
      {"VERSION 2.4.0", 0},  {"VERSION 2.3.1 ", 0},
      {"VERSION 2.3.10", 0}, {"VERSION 2.3.", 0},
      {" VERSION 2.3.1", 0}, {"version 2.3.1", 0},
      {"VERSIFIED", 0},      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    WindowRecorder window;
    EXPECT_EQ(acceptVersion(c.reply, window), c.accepted);
    EXPECT_TRUE(window.items.empty());
    if (c.accepted) {
      EXPECT_EQ(window.titles, std::vector<std::string>{std::string("Quorvane ") + c.reply});
    } else {
      EXPECT_TRUE(window.titles.empty());
    }
  }
}

TEST(DescribeUnsupportedVersion, GivesTheRefusalAsTheStatusLineShowsIt) {
  struct Case {
    std::string reply;
    std::string shown;
  };
  const std::string tail = "': This Repeater-Version is not supported in the moment";
  const std::string longest(31, 'V');
  const Case cases[] = {
      {"VERSION 2.4.0", "AVR returns 'VERSION 2.4.0" + tail},
      {"", "AVR returns '" + tail},
      {longest, "AVR returns '" + longest + tail},
      // Longer than the text buffer: cut, never written past it.
      {std::string(200, 'X'), ("AVR returns '" + std::string(200, 'X') + tail).substr(0, 99)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    char text[VersionTextCapacity];
    describeUnsupportedVersion(c.reply.c_str(), text);
    EXPECT_EQ(std::string(text), c.shown);
  }
}

}  // namespace
