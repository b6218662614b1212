// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/TerminalText.h"

#include <cstdio>

// Copies text byte by byte, writing a newline as \x0A and a backslash as \x5C, so a \xNN in the
// result can only be an escape.
std::string terminalText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown.push_back(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}
