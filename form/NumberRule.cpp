// SPDX-License-Identifier: GPL-3.0-or-later
#include "form/NumberRule.h"

namespace {

// The C locale's white space, independent of the current locale.
bool isFieldSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int32_t numberFromText(std::string_view text) {
  text = text.substr(0, FieldReadLimit);
  size_t pos = 0;
  while (pos < text.size() && isFieldSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // At most nine digits fit in nine characters, so the value stays below 10^9 < 2^31.
  int32_t value = 0;
  while (pos < text.size() && isDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return negative ? -value : value;
}

std::string numberToText(int32_t value) {
  return std::to_string(value);
}
