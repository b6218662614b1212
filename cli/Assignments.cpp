// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Assignments.h"

#include <strings.h>

#include <algorithm>

#include "form/FieldCheck.h"
#include "form/FormControls.h"
#include "form/FormValues.h"

namespace {

bool isPrintableAscii(const std::string& text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

void storeBit(int32_t offset, int32_t bit, bool set, ParameterBlock& block) {
  const int32_t bits = block.getU8(offset);
  block.setU8(offset, set ? bits | (1 << bit) : bits & ~(1 << bit));
}

bool isOneOf(const std::string& text, const char* a, const char* b) {
  return strcasecmp(text.c_str(), a) == 0 || strcasecmp(text.c_str(), b) == 0;
}

// Checks one value and, with block not null, stores it. false when it is refused. The flag
// bytes are set through their pairs and switches, one bit each.
bool assign(const FormControl& control, const std::string& value, ParameterBlock* block) {
  const ParameterRow& row = *control.row;
  if (control.kind != FormControl::Kind::Field) {
    // High|Low for a level pair, on|off for a switch: the word or its short form.
    const bool level = control.kind == FormControl::Kind::Level;
    const bool set = isOneOf(value, level ? "High" : "on", level ? "H" : "1");
    const bool clear = isOneOf(value, level ? "Low" : "off", level ? "L" : "0");
    if (!set && !clear) return false;
    if (block != nullptr) storeBit(row.offset, control.bit(), set, *block);
    return true;
  }
  if (row.kind == ParameterKind::Chars) {
    if (value.size() > static_cast<size_t>(row.width) || !isPrintableAscii(value)) return false;
    if (block != nullptr) charsToImage(value, row, *block);
    return true;
  }
  long long number = 0;
  long long low = 0;
  long long high = 0;
  numberRange(row, low, high);
  if (!parseWholeNumber(value, number) || number < low || number > high) return false;
  if (block != nullptr) numberToImage(static_cast<int32_t>(number), row, *block);
  return true;
}

}  // namespace

std::string allowedValues(const std::string& key) {
  const FormControl* control = formControlByKey(key.c_str());
  if (control == nullptr) return "";
  if (control->kind == FormControl::Kind::Level) return "High|Low";
  if (control->kind == FormControl::Kind::Feature) return "on|off";
  if (control->row->kind == ParameterKind::Chars) {
    return "text of 0 to " + std::to_string(control->row->width) + " characters";
  }
  return numberRangeText(*control->row);
}

bool applyAssignments(const std::vector<std::string>& assignments, ParameterBlock& block,
                      std::string& error, uint8_t* assigned) {
  // All are checked before the first is stored, so a refusal leaves the block as it was.
  std::vector<std::pair<const FormControl*, std::string>> checked;
  for (const std::string& assignment : assignments) {
    const size_t equals = assignment.find('=');
    const std::string key = assignment.substr(0, equals);
    if (equals == std::string::npos) {
      error = "\"" + assignment + "\" is not KEY=VALUE";
      return false;
    }
    const FormControl* control = formControlByKey(key.c_str());
    if (control == nullptr) {
      error = "unknown key \"" + key + "\" (show --keys lists them)";
      return false;
    }
    const std::string value = assignment.substr(equals + 1);
    if (!assign(*control, value, nullptr)) {
      // A text with a character the board cannot store says so: an umlaut's two bytes would
      // otherwise read as a length the user did not type.
      const bool foreign = control->kind == FormControl::Kind::Field &&
                           control->row->kind == ParameterKind::Chars && !isPrintableAscii(value);
      error = key + "=" + value + " refused: " + key + " takes " +
              (foreign ? "printable ASCII characters only (no umlauts)" : allowedValues(key));
      return false;
    }
    checked.emplace_back(control, value);
  }
  for (const auto& [control, value] : checked) {
    assign(*control, value, &block);
    const ParameterRow& row = *control->row;
    if (assigned != nullptr) std::fill(assigned + row.offset, assigned + row.offset + row.width, 1);
  }
  return true;
}
