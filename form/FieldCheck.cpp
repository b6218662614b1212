// SPDX-License-Identifier: GPL-3.0-or-later
#include "form/FieldCheck.h"

#include <limits>

#include "form/FormControls.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The typed text as the single-line StatusLine may show it: control characters as \xNN.
std::string shownText(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte >= 0xA0)) {
      shown.push_back(c);
      continue;
    }
    const char* digits = "0123456789ABCDEF";
    shown += {'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
  }
  return shown;
}

// One optional sign and at least one digit, nothing else, whatever its size.
bool hasNumberShape(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A label of the table (UTF-8) in the form's single-byte characters (Latin-1), as the
// StatusLine shows its texts: "ö" is the byte F6.
std::string formLabel(const char* utf8) {
  std::string label;
  for (const char* c = utf8; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    const auto next = static_cast<unsigned char>(c[1]);
    if ((byte == 0xC2 || byte == 0xC3) && (next & 0xC0) == 0x80) {
      label.push_back(static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F)));
      ++c;
    } else {
      label.push_back(*c);
    }
  }
  return label;
}

}  // namespace

std::string numberRangeText(const ParameterRow& row) {
  long long low = 0;
  long long high = 0;
  numberRange(row, low, high);
  return std::to_string(low) + " to " + std::to_string(high);
}

bool parseWholeNumber(std::string_view text, long long& value) {
  if (!hasNumberShape(text)) return false;
  const bool negative = text[0] == '-';
  if (text[0] == '+' || text[0] == '-') text.remove_prefix(1);
  // Accumulated as a negative number, so that the lowest value fits.
  long long sum = 0;
  for (char c : text) {
    if (sum < (std::numeric_limits<long long>::min() + (c - '0')) / 10) return false;
    sum = sum * 10 - (c - '0');
  }
  if (!negative && sum == std::numeric_limits<long long>::min()) return false;
  value = negative ? sum : -sum;
  return true;
}

std::optional<int32_t> heldNumber(const ParameterRow& row, std::string_view text) {
  long long value = 0;
  long long low = 0;
  long long high = 0;
  numberRange(row, low, high);
  if (!parseWholeNumber(trimmed(text), value) || value < low || value > high) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string fieldRefusal(const ParameterRow& row, std::string_view text) {
  // What the form reads of a text ends at a 0 byte, as a C string would.
  text = text.substr(0, text.find('\0'));
  const std::string label = formLabel(row.label);
  const std::string field = label + ": " + shownText(text);
  if (row.kind == ParameterKind::Chars) {
    if (text.size() <= static_cast<size_t>(row.width)) return "";
    return field + " is longer than " + std::to_string(row.width) + " characters!";
  }
  if (heldNumber(row, text)) return "";
  long long low = 0;
  long long high = 0;
  numberRange(row, low, high);
  if (trimmed(text).empty()) {
    return label + " is empty: type a whole number between " + std::to_string(low) + " and " +
           std::to_string(high) + "!";
  }
  const char* what =
      hasNumberShape(trimmed(text)) ? " is not between " : " is not a whole number between ";
  return field + what + std::to_string(low) + " and " + std::to_string(high) + "!";
}

std::optional<FormRefusal> checkFormValues(const FormValues& form) {
  for (const FormControl& control : formControls()) {
    if (control.kind != FormControl::Kind::Field) continue;
    const int32_t id = control.row->controlId;
    const auto text = form.texts.find(id);
    std::string refusal = fieldRefusal(*control.row, text == form.texts.end() ? "" : text->second);
    if (!refusal.empty()) return FormRefusal{id, std::move(refusal)};
  }
  return std::nullopt;
}
