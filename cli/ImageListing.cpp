// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ImageListing.h"

#include <algorithm>
#include <cstring>

#include "cli/Assignments.h"
#include "cli/JsonText.h"
#include "diagnostics/TerminalText.h"
#include "form/FormControls.h"
#include "form/FormValues.h"
#include "form/ToneCalculator.h"

namespace {

std::string joined(const char* group, const char* caption) {
  return std::string(group) + " " + caption;
}

// The readouts as the calculator computes them from the form's texts.
void addReadouts(const ToneFields& tone, const FormValues& form, std::vector<Entry>& entries) {
  const ToneReadout readout = formToneReadout(
      tone, [&form](int32_t id) -> const std::string& { return form.texts.at(id); });
  entries.push_back(
      {tone.frequencyKey, tone.frequencyLabel, readout.frequency, "Hz", EntryKind::Readout});
  entries.push_back(
      {tone.durationKey, tone.durationLabel, readout.duration, "ms", EntryKind::Readout});
}

bool isInteger(const std::string& text) {
  size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > start && std::all_of(text.begin() + static_cast<long>(start), text.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
}

std::string jsonValue(const Entry& entry) {
  switch (entry.kind) {
    case EntryKind::Number:
      return entry.value;
    case EntryKind::Feature:
      return entry.value == "on" ? "true" : "false";
    case EntryKind::Readout:
      return isInteger(entry.value) ? entry.value : jsonText(entry.value, Bytes::Latin1);
    case EntryKind::Text:
    case EntryKind::Level:
      break;
  }
  return jsonText(entry.value, Bytes::Latin1);
}

const char* jsonGroup(EntryKind kind) {
  switch (kind) {
    case EntryKind::Level:
      return "levels";
    case EntryKind::Feature:
      return "features";
    case EntryKind::Readout:
      return "tones";
    default:
      return nullptr;
  }
}

// Characters on the screen: the labels are UTF-8, and a continuation byte takes no column.
size_t displayWidth(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

size_t widestLabel(const std::vector<Entry>& entries) {
  size_t widest = 0;
  for (const Entry& entry : entries) widest = std::max(widest, displayWidth(entry.label));
  return widest;
}

void printLabel(const Entry& entry, size_t width, std::FILE* out) {
  std::fprintf(out, "%s%*s  ", entry.label.c_str(),
               static_cast<int>(width - displayWidth(entry.label)), "");
}

std::string shownValue(const Entry& entry) {
  return entry.kind == EntryKind::Text ? terminalText(entry.value) : entry.value;
}

}  // namespace

std::vector<Entry> listImage(const ParameterBlock& image) {
  FormValues form;
  imageToFormValues(image, form);
  std::vector<Entry> entries;
  for (const FormControl& control : formControls()) {
    const ParameterRow& row = *control.row;
    switch (control.kind) {
      case FormControl::Kind::Field:
        entries.push_back({row.key, row.label, form.texts.at(row.controlId), row.unit,
                           row.kind == ParameterKind::Chars ? EntryKind::Text : EntryKind::Number});
        entries.back().secret = isSecretParameter(row);
        break;
      case FormControl::Kind::Level:
        entries.push_back({control.key(), joined(row.label, control.level->caption),
                           form.checked.at(control.bitButtonId()) ? "High" : "Low", "",
                           EntryKind::Level});
        break;
      case FormControl::Kind::Feature:
        entries.push_back({control.key(), joined(row.label, control.feature->caption),
                           form.checked.at(control.bitButtonId()) ? "on" : "off", "",
                           EntryKind::Feature});
        break;
    }
  }
  for (const ToneFields& tone : Tones) addReadouts(tone, form, entries);
  return entries;
}

void printListing(const std::vector<Entry>& entries, std::FILE* out) {
  const size_t width = widestLabel(entries);
  for (const Entry& entry : entries) {
    printLabel(entry, width, out);
    const std::string value = shownValue(entry);
    // A readout that is a message ("No valid value", "Morse disabled") takes no unit.
    const bool message =
        entry.kind == EntryKind::Readout && !value.empty() && (value[0] < '0' || value[0] > '9');
    if (entry.unit.empty() || message) {
      std::fprintf(out, "%s\n", value.c_str());
    } else {
      std::fprintf(out, "%s %s\n", value.c_str(), entry.unit.c_str());
    }
  }
}

void printJson(const std::vector<Entry>& entries, std::FILE* out) {
  std::string text = "{";
  const char* openGroup = nullptr;
  bool first = true;  // no member yet at the current level
  for (const Entry& entry : entries) {
    const char* group = jsonGroup(entry.kind);
    if (group != openGroup) {
      if (openGroup != nullptr) {
        text += "\n  }";
        first = false;
      }
      if (group != nullptr) {
        text += first ? "\n  \"" : ",\n  \"";
        text += group;
        text += "\": {";
        first = true;
      }
      openGroup = group;
    }
    text += first ? "\n" : ",\n";
    text += group != nullptr ? "    \"" : "  \"";
    text += entry.key + "\": " + jsonValue(entry);
    first = false;
  }
  if (openGroup != nullptr) text += "\n  }";
  text += "\n}\n";
  std::fputs(text.c_str(), out);
}

bool differs(const Entry& before, const Entry& after) {
  return before.kind != EntryKind::Readout && before.value != after.value;
}

int printDifferences(const std::vector<Entry>& before, const std::vector<Entry>& after,
                     std::FILE* out, Secrets secrets, const char* indent) {
  const size_t width = widestLabel(before);
  int count = 0;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const Entry& old = before[i];
    if (!differs(old, after[i])) continue;
    ++count;
    std::fputs(indent, out);
    printLabel(old, width, out);
    if (old.secret && secrets == Secrets::Hidden) {
      std::fputs("changed\n", out);
      continue;
    }
    std::fprintf(out, "%s -> %s", shownValue(old).c_str(), shownValue(after[i]).c_str());
    std::fprintf(out, old.unit.empty() ? "\n" : " %s\n", old.unit.c_str());
  }
  return count;
}

void printKeys(std::FILE* out) {
  ParameterBlock blank;
  size_t keyWidth = 0;
  size_t takesWidth = 0;  // the labels in one column, past the longest range
  const std::vector<Entry> entries = listImage(blank);
  for (const Entry& entry : entries) {
    keyWidth = std::max(keyWidth, entry.key.size());
    takesWidth = std::max(takesWidth, allowedValues(entry.key).size());
  }
  for (const Entry& entry : entries) {
    if (entry.kind == EntryKind::Readout) continue;
    const std::string takes = allowedValues(entry.key);
    std::fprintf(out, "%-*s  %-*s  %s\n", static_cast<int>(keyWidth), entry.key.c_str(),
                 static_cast<int>(takesWidth), takes.c_str(), entry.label.c_str());
  }
}
