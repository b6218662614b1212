// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON strings the fleet writes and the one-line objects its children answer with.
#include <gtest/gtest.h>

#include "cli/JsonText.h"
#include "cli/OutcomeLine.h"

namespace {

TEST(JsonTextTest, AnObjectOfStringsAndWordsIsReadBackAndAnythingElseRefused) {
  JsonMembers members;
  ASSERT_TRUE(parseJsonMembers(
      R"({"a": "x\"y\\z", "b" : true, "c": null, "d": "\u00e9\n", "e": false} )", members));
  EXPECT_EQ(members.at("a"), "x\"y\\z");
  EXPECT_EQ(members.at("b"), "true");
  EXPECT_EQ(members.at("c"), std::nullopt);
  EXPECT_EQ(members.at("d"), std::string("\xE9\n"));
  EXPECT_EQ(members.at("e"), "false");
  for (const char* refused :
       {"", "{", "[]", R"({"a": 1})", R"({"a": {"b": "c"}})", R"({"a": "b"} x)", R"({"a": "b",})",
        R"({"a": "\u12"})", "{\"a\": \"b\nc\"}", R"({"a" "b"})"}) {
    JsonMembers none;
    EXPECT_FALSE(parseJsonMembers(refused, none)) << refused;
  }
}

TEST(JsonTextTest, TheOutcomeLineRoundTripsEveryByteAndOnlyTheLastLineCounts) {
  OutcomeLine line;
  line.outcome = "refused";
  line.version = std::string("VERSI\x1B[2J\xFF\"", 11);
  line.message = "AVR returns 'x': \\ \"quoted\"";
  const std::string text = "ssh: a warning\n" + outcomeLineText(line) + "\n";
  OutcomeLine back;
  ASSERT_TRUE(readOutcomeLine(text, back)) << text;
  EXPECT_EQ(back.outcome, "refused");
  EXPECT_FALSE(back.busy);
  EXPECT_EQ(back.version, line.version);
  EXPECT_EQ(back.message, line.message);
  EXPECT_EQ(back.record, "");
  // An outcome line before other text, or an unknown outcome, is none.
  EXPECT_FALSE(readOutcomeLine(outcomeLineText(line) + "\nmore\n", back));
  line.outcome = "fine";
  EXPECT_FALSE(readOutcomeLine(outcomeLineText(line), back));
}

}  // namespace
