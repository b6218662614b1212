// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/TerminalText.h"

#include <cstdint>

namespace {

// Each byte grows to four characters, so 0x1B is appended as \x1B; a multi-byte character passed
// whole yields one such group per byte.
void appendEscaped(std::string_view bytes, std::string& shown) {
  constexpr const char* Digits = "0123456789ABCDEF";
  for (char c : bytes) {
    // Where char is signed, a byte from 0x80 up would otherwise be negative and index outside
    // Digits.
    const auto byte = static_cast<unsigned char>(c);
    shown += {'\\', 'x', Digits[byte >> 4], Digits[byte & 0xF]};
  }
}

bool isPrintableAscii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F;
}

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of text and its code point; 0 when
// it is none (a stray continuation, an overlong form, a surrogate, beyond U+10FFFF, cut short).
size_t utf8Sequence(std::string_view text, uint32_t& codePoint) {
  // Needs a non-empty text; terminalName calls it only with at least one byte left.
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = 0;
  uint32_t low = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    // low is the smallest code point that needs this length; anything below it is an overlong
    // form.
    low = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // The shift leaves the lead's payload bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
  codePoint = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!isContinuation(byte)) return 0;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // E0 80 80 decodes to 0, below 0x800, and is refused here. codePoint is already written by then,
  // so callers must test the length first.
  if (codePoint < low || codePoint > 0x10FFFF || surrogate) return 0;
  return length;
}

// Characters that change what a terminal does or the order in which text shows.
bool isHostile(uint32_t codePoint) {
  const bool c1 = codePoint >= 0x80 && codePoint <= 0x9F;
  const bool marks = codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F;
  const bool embeddings = codePoint >= 0x202A && codePoint <= 0x202E;
  const bool isolates = codePoint >= 0x2066 && codePoint <= 0x2069;
  return c1 || marks || embeddings || isolates;
}

}  // namespace

std::string terminalText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Escaping the backslash keeps a literal \x1B in the input distinct from an escaped byte 0x1B.
    if (isPrintableAscii(byte) && byte != '\\') {
      shown.push_back(text[i]);
    } else {
      appendEscaped(text.substr(i, 1), shown);
    }
  }
  return shown;
}

std::string terminalName(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (isPrintableAscii(byte)) {
      shown.push_back(text[i++]);
      continue;
    }
    uint32_t codePoint = 0;
    const size_t length = byte >= 0x80 ? utf8Sequence(text.substr(i), codePoint) : 0;
    if (length == 0) {
      // Only one byte is consumed, so decoding resumes at the next: E2 41 shows as \xE2A.
      appendEscaped(text.substr(i, 1), shown);
      ++i;
      continue;
    }
    if (isHostile(codePoint)) {
      // The whole sequence is escaped: U+202E shows as \xE2\x80\xAE.
      appendEscaped(text.substr(i, length), shown);
    } else {
      shown.append(text.substr(i, length));
    }
    i += length;
  }
  return shown;
}
