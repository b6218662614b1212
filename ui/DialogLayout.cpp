// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DialogLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "form/FieldCheck.h"
#include "form/ParameterTable.h"
#include "form/ToneCalculator.h"
#include "link/WindowSeam.h"

namespace {

// One row of the left column: the edit field's top, and the label height and unit column of
// that row, which differ on a few rows of the dialog.
struct FieldRowPlacement {
  int32_t controlId;
  int32_t y;
  int32_t labelHeight;
  int32_t unitX;
};

constexpr FieldRowPlacement FieldRows[] = {
    {1002, 7, 10, 213},   {1005, 21, 10, 213},  {1003, 36, 9, 213},   {1006, 51, 10, 213},
    {1004, 66, 10, 213},  {1007, 80, 10, 213},  {1008, 95, 10, 213},  {1009, 109, 10, 213},
    {1010, 123, 10, 213}, {1011, 137, 10, 213}, {1012, 152, 10, 213}, {1014, 166, 10, 213},
    {1015, 180, 10, 214}, {1016, 195, 10, 213}, {1020, 210, 10, 213}, {1022, 224, 10, 213},
    {1023, 239, 10, 214}, {1024, 253, 10, 213}, {1026, 268, 10, 213}, {1028, 282, 10, 213},
    {1033, 297, 10, 213}, {1034, 311, 10, 213}, {1035, 325, 10, 213}, {1036, 340, 10, 213},
    {1043, 354, 10, 213},
};

// The top of each radio-button row and each checkbox, by control id.
struct RowTop {
  int32_t controlId;
  int32_t y;
};
constexpr RowTop LevelRows[] = {{1046, 26}, {1048, 39}, {1050, 52}, {1056, 65}};
constexpr RowTop FeatureRows[] = {{1052, 232}, {1058, 244}, {1059, 256},
                                  {1060, 268}, {1061, 281}, {1062, 293}};

// The entry of a table for a control; a control missing from it is a fault of the tables.
template <typename Placement, size_t N>
const Placement& placementOf(const Placement (&table)[N], int32_t controlId) {
  for (const Placement& entry : table) {
    if (entry.controlId == controlId) return entry;
  }
  std::fprintf(stderr, "control %d has no place in the dialog\n", controlId);
  std::abort();
}

// The left column: label, field and unit of one parameter row.
void addParameterRow(const ParameterRow& row, std::vector<ControlPlacement>& out) {
  const FieldRowPlacement& place = placementOf(FieldRows, row.controlId);
  if (row.label[0] != '\0') {
    out.push_back(
        {ControlKind::StaticText, StaticId, row.label, 7, place.y + 2, 139, place.labelHeight});
  }
  out.push_back({ControlKind::EditField, row.controlId, "", 155, place.y, 56, 12});
  if (row.unit[0] != '\0')
    out.push_back({ControlKind::StaticText, StaticId, row.unit, place.unitX, place.y + 2, 28, 8});
}

void addActiveLevels(const ParameterRow& row, std::vector<ControlPlacement>& out) {
  out.push_back({ControlKind::GroupBox, StaticId, row.label, 249, 6, 129, 75});
  out.push_back({ControlKind::StaticText, StaticId, "High", 331, 13, 23, 13});
  out.push_back({ControlKind::StaticText, StaticId, "Low", 355, 13, 15, 13});
  for (const LevelPair& pair : LevelPairs) {
    const int32_t y = placementOf(LevelRows, pair.highId).y;
    out.push_back({ControlKind::HighButton, pair.highId, pair.caption, 257, y, 85, 11});
    out.push_back({ControlKind::LowButton, pair.lowId, "", 355, y, 12, 12});
  }
}

const ParameterRow& rowOfKind(ParameterKind kind) {
  for (const ParameterRow& row : ParameterTable)
    if (row.kind == kind) return row;
  std::fprintf(stderr, "the form has no row of kind %d\n", static_cast<int>(kind));
  std::abort();
}

// "(1/10) s, 0 to 65535", "0 to 255", "up to 9 characters".
std::string fieldDescription(const ParameterRow& row) {
  if (row.kind == ParameterKind::Chars) return "up to " + std::to_string(row.width) + " characters";
  const std::string range = numberRangeText(row);
  return row.unit[0] == '\0' ? range : std::string(row.unit) + ", " + range;
}

void addFeatureSwitches(const ParameterRow& row, std::vector<ControlPlacement>& out) {
  out.push_back({ControlKind::GroupBox, StaticId, row.label, 250, 219, 129, 89});
  for (const FeatureSwitch& feature : FeatureSwitches) {
    const int32_t y = placementOf(FeatureRows, feature.controlId).y;
    out.push_back({ControlKind::CheckBox, feature.controlId, feature.caption, 256, y, 110, 10});
  }
}

struct ReadoutPlacement {
  int32_t id;
  const char* label;
  int32_t labelY;
  int32_t fieldY;
  int32_t fieldWidth;
  const char* unit;
  int32_t unitX;
  int32_t unitY;
};

constexpr ReadoutPlacement Readouts[] = {
    {RogerBeepTone.frequencyOutId, RogerBeepTone.frequencyLabel, 139, 138, 51, "Hz", 363, 141},
    {RogerBeepTone.durationOutId, RogerBeepTone.durationLabel, 154, 153, 51, "ms", 363, 154},
    {MorseTone.frequencyOutId, MorseTone.frequencyLabel, 326, 325, 56, "Hz", 367, 328},
    {MorseTone.durationOutId, MorseTone.durationLabel, 341, 340, 56, "ms", 368, 341},
};

void addToneReadouts(std::vector<ControlPlacement>& out) {
  for (const ReadoutPlacement& r : Readouts) {
    out.push_back({ControlKind::StaticText, StaticId, r.label, 233, r.labelY, 74, 8});
    out.push_back({ControlKind::Readout, r.id, "", 309, r.fieldY, r.fieldWidth, 12});
    out.push_back({ControlKind::StaticText, StaticId, r.unit, r.unitX, r.unitY, 12, 8});
  }
}

}  // namespace

std::vector<ControlPlacement> dialogLayout() {
  std::vector<ControlPlacement> out;
  out.push_back({ControlKind::StatusLine, StatusLineId, "", 7, 370, 371, 14});
  for (const ParameterRow& row : ParameterTable) {
    if (row.kind == ParameterKind::LevelFlags)
      addActiveLevels(row, out);
    else if (row.kind == ParameterKind::FeatureFlags)
      addFeatureSwitches(row, out);
    else
      addParameterRow(row, out);
  }
  addToneReadouts(out);
  return out;
}

std::vector<int32_t> focusOrder() {
  std::vector<ControlPlacement> fields;
  std::vector<int32_t> order{StatusLineId};
  std::vector<int32_t> buttons, boxes;
  for (const ControlPlacement& placement : dialogLayout()) {
    if (placement.kind == ControlKind::EditField) fields.push_back(placement);
    if (placement.kind == ControlKind::HighButton || placement.kind == ControlKind::LowButton)
      buttons.push_back(placement.id);
    if (placement.kind == ControlKind::CheckBox) boxes.push_back(placement.id);
  }
  std::ranges::stable_sort(fields, {}, &ControlPlacement::y);
  for (const ControlPlacement& field : fields) order.push_back(field.id);
  order.insert(order.end(), buttons.begin(), buttons.end());
  order.insert(order.end(), boxes.begin(), boxes.end());
  return order;
}

std::vector<AccessibleText> accessibleTexts() {
  std::vector<AccessibleText> out{{StatusLineId, "Status", ""}};
  for (const ParameterRow& row : ParameterTable) {
    if (row.kind != ParameterKind::LevelFlags && row.kind != ParameterKind::FeatureFlags)
      out.push_back({row.controlId, row.label, fieldDescription(row)});
  }
  for (const ReadoutPlacement& r : Readouts) out.push_back({r.id, r.label, r.unit});
  for (const LevelPair& pair : LevelPairs) {
    out.push_back({pair.highId, std::string(pair.caption) + " High", ""});
    out.push_back({pair.lowId, std::string(pair.caption) + " Low", ""});
  }
  return out;
}

std::vector<LevelPairGroup> levelPairGroups() {
  const std::string rowName = rowOfKind(ParameterKind::LevelFlags).label;
  std::vector<LevelPairGroup> out;
  for (const LevelPair& pair : LevelPairs)
    out.push_back({pair.highId, pair.lowId, rowName + " " + pair.caption});
  return out;
}
