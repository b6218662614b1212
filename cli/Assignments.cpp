#include "cli/Assignments.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "form/FormValues.h"
#include "form/ParameterTable.h"

namespace {

struct Target {
  const ParameterRow* row = nullptr;
  const LevelPair* level = nullptr;
  const FeatureSwitch* feature = nullptr;
};

// The edit fields, level pairs and feature switches by key; the flag bytes themselves are set
// through their pairs and switches.
Target findTarget(const std::string& key) {
  Target target;
  for (const ParameterRow& row : ParameterTable) {
    const bool field =
        row.kind != ParameterKind::LevelFlags && row.kind != ParameterKind::FeatureFlags;
    if (field && key == row.key) target.row = &row;
  }
  for (const LevelPair& pair : LevelPairs) {
    if (key == pair.key) target.level = &pair;
  }
  for (const FeatureSwitch& feature : FeatureSwitches) {
    if (key == feature.key) target.feature = &feature;
  }
  return target;
}

// A whole decimal number, optional sign, nothing else around it.
bool parseNumber(const std::string& text, long long& value) {
  if (text.empty() || std::strchr("+-0123456789", text[0]) == nullptr) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end != text.c_str() && *end == '\0';
}

bool isPrintableAscii(const std::string& text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

void storeBit(int32_t offset, int32_t bit, bool set, EepromImage& image) {
  const int32_t bits = image.getU8(offset);
  image.setU8(offset, set ? bits | (1 << bit) : bits & ~(1 << bit));
}

bool isOneOf(const std::string& text, const char* a, const char* b) {
  return strcasecmp(text.c_str(), a) == 0 || strcasecmp(text.c_str(), b) == 0;
}

// Checks one value and, with image not null, stores it. false when it is refused.
bool assign(const Target& target, const std::string& value, EepromImage* image) {
  if (target.level != nullptr) {
    const bool high = isOneOf(value, "High", "H");
    if (!high && !isOneOf(value, "Low", "L")) return false;
    if (image != nullptr) storeBit(LevelFlagsOffset, target.level->bit, high, *image);
    return true;
  }
  if (target.feature != nullptr) {
    const bool on = isOneOf(value, "on", "1");
    if (!on && !isOneOf(value, "off", "0")) return false;
    if (image != nullptr) storeBit(FeatureFlagsOffset, target.feature->bit, on, *image);
    return true;
  }
  const ParameterRow& row = *target.row;
  if (row.kind == ParameterKind::Chars) {
    if (value.size() > static_cast<size_t>(row.width) || !isPrintableAscii(value)) return false;
    if (image != nullptr) charsToImage(value, row, *image);
    return true;
  }
  long long number = 0;
  long long low = 0;
  long long high = 0;
  numberRange(row, low, high);
  if (!parseNumber(value, number) || number < low || number > high) return false;
  if (image != nullptr) numberToImage(static_cast<int32_t>(number), row, *image);
  return true;
}

}  // namespace

std::string allowedValues(const std::string& key) {
  const Target target = findTarget(key);
  if (target.level != nullptr) return "High|Low";
  if (target.feature != nullptr) return "on|off";
  if (target.row == nullptr) return "";
  if (target.row->kind == ParameterKind::Chars) {
    return "text of 0 to " + std::to_string(target.row->width) + " characters";
  }
  long long low = 0;
  long long high = 0;
  numberRange(*target.row, low, high);
  return std::to_string(low) + " to " + std::to_string(high);
}

bool applyAssignments(const std::vector<std::string>& assignments, EepromImage& image,
                      std::string& error) {
  // All are checked before the first is stored, so a refusal leaves the image as it was.
  std::vector<std::pair<Target, std::string>> checked;
  for (const std::string& assignment : assignments) {
    const size_t equals = assignment.find('=');
    const std::string key = assignment.substr(0, equals);
    if (equals == std::string::npos) {
      error = "\"" + assignment + "\" is not KEY=VALUE";
      return false;
    }
    const Target target = findTarget(key);
    if (target.row == nullptr && target.level == nullptr && target.feature == nullptr) {
      error = "unknown key \"" + key + "\" (show --keys lists them)";
      return false;
    }
    const std::string value = assignment.substr(equals + 1);
    if (!assign(target, value, nullptr)) {
      error = key + "=" + value + " refused: " + key + " takes " + allowedValues(key);
      return false;
    }
    checked.emplace_back(target, value);
  }
  for (const auto& [target, value] : checked) assign(target, value, &image);
  return true;
}
