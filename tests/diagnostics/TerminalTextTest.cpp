// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/TerminalText.h"

namespace {

using namespace std::string_literals;

TEST(TerminalText, KeepsPrintableAsciiAndShowsEveryOtherByteAndTheBackslashAsHex) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", ""},
      {" VERSION 2.3.1 ~", " VERSION 2.3.1 ~"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {"a\0b"s, "a\\x00b"},
      {"\x1F\x7F\x80\x9B\xFF", "\\x1F\\x7F\\x80\\x9B\\xFF"},
      {"\r\n\t", "\\x0D\\x0A\\x09"},
      // A backslash of the text itself: told apart from one the escaping writes.
      {"\\x1B", "\\x5Cx1B"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminalText(c.text), c.shown) << c.shown;
}

}  // namespace
