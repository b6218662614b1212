// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The one writer of upper-case hex digits: commands to the controller, Intel HEX records, the
// emulator's replies. Writes count digits of the low 4 * count bits of value, most significant
// first, with leading zeros and without a NUL; returns the position behind the last digit.
// Header only, at the bottom of the layers: the link, the file, the history and the emulator
// all use it without linking one another.
inline char* putHexDigits(uint32_t value, int32_t count, char* out) {
  constexpr char Digits[] = "0123456789ABCDEF";
  for (int32_t i = 0; i < count; ++i) {
    const int32_t shift = 4 * (count - 1 - i);
    // Digits above the value's 32 bits are leading zeros.
    out[i] = shift < 32 ? Digits[(value >> shift) & 0xFu] : '0';
  }
  return out + count;
}

// The value of one hex digit of either case; -1 when ch is none.
constexpr int32_t hexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}
