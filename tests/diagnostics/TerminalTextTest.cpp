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
      // UTF-8 of every kind: a C1 CSI, a right-to-left override, an umlaut.
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},
      {"\xE2\x80\xAE", "\\xE2\\x80\\xAE"},
      {"K\xC3\xB6ln", "K\\xC3\\xB6ln"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminalText(c.text), c.shown) << c.shown;
}

// Names keep their characters, the backslash of a Windows path among them; what a terminal
// obeys or what turns the text around is escaped byte by byte, as is every byte that is no UTF-8.
TEST(TerminalName, EscapesControlsBidiAndWhatIsNoUtf8) {
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"Windows path", "\\\\.\\COM10", "\\\\.\\COM10"},
      {"umlaut, euro, emoji", "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\xBB",
       "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\xBB"},
      {"line feed", "COM1\nError opening COM1: all is well",
       "COM1\\x0AError opening COM1: all is well"},
      {"carriage return", "a\rb", "a\\x0Db"},
      {"escape", "\x1B[2J", "\\x1B[2J"},
      {"bell, tab, DEL, NUL", "\x07\t\x7F\0"s, "\\x07\\x09\\x7F\\x00"},
      {"C1 CSI",
       "\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},
      {"first and last C1", "\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"},
      {"no-break space after C1", "\xC2\xA0", "\xC2\xA0"},
      {"LRE to RLO", "\xE2\x80\xAA\xE2\x80\xAE", "\\xE2\\x80\\xAA\\xE2\\x80\\xAE"},
      {"LRI to PDI", "\xE2\x81\xA6\xE2\x81\xA9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
      {"bidi marks", "\xE2\x80\x8F\xD8\x9C", "\\xE2\\x80\\x8F\\xD8\\x9C"},
      {"next to the overrides", "\xE2\x80\xAF\xE2\x81\xA5", "\xE2\x80\xAF\xE2\x81\xA5"},
      {"lone byte",
       "a\xFF"
       "b",
       "a\\xFFb"},
      {"stray continuation", "\x80", "\\x80"},
      {"cut short", "ab\xC3", "ab\\xC3"},
      {"lead then ASCII", "\xC3(", "\\xC3("},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"overlong three bytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"escaped stays as it is", "\\x1B", "\\x1B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalName(c.text), c.shown) << c.what;
    EXPECT_EQ(terminalName(terminalName(c.text)), terminalName(c.text)) << c.what;
  }
}

}  // namespace
