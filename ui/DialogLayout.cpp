#include "ui/DialogLayout.h"

#include "device/WindowSeam.h"
#include "form/ParameterTable.h"
#include "form/ToneCalculator.h"

namespace {

// The left column: label, field and unit of one parameter row.
void addParameterRow(const ParameterRow& row, std::vector<ControlPlacement>& out) {
  const int32_t labelHeight = row.controlId == 1003 ? 9 : 10;
  if (row.label[0] != '\0')
    out.push_back({ControlKind::StaticText, StaticId, row.label, 7, row.y + 2, 139, labelHeight});
  out.push_back({ControlKind::EditField, row.controlId, "", 155, row.y, 56, 12});
  if (row.unit[0] != '\0') {
    const int32_t unitX = (row.y == 180 || row.y == 239) ? 214 : 213;
    out.push_back({ControlKind::StaticText, StaticId, row.unit, unitX, row.y + 2, 28, 8});
  }
}

void addActiveLevels(std::vector<ControlPlacement>& out) {
  out.push_back({ControlKind::GroupBox, StaticId, "Aktivpegel", 249, 6, 129, 75});
  out.push_back({ControlKind::StaticText, StaticId, "High", 331, 13, 23, 13});
  out.push_back({ControlKind::StaticText, StaticId, "Low", 355, 13, 15, 13});
  for (const LevelPair& pair : LevelPairs) {
    out.push_back({ControlKind::HighButton, pair.highId, pair.caption, 257, pair.y, 85, 11});
    out.push_back({ControlKind::LowButton, pair.lowId, "", 355, pair.y, 12, 12});
  }
}

void addFeatureSwitches(std::vector<ControlPlacement>& out) {
  out.push_back({ControlKind::GroupBox, StaticId, "Feature Control", 250, 219, 129, 89});
  for (const FeatureSwitch& feature : FeatureSwitches)
    out.push_back(
        {ControlKind::CheckBox, feature.controlId, feature.caption, 256, feature.y, 110, 10});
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
    {RogerBeepTone.frequencyOutId, "RogerBeep Frequenz", 139, 138, 51, "Hz", 363, 141},
    {RogerBeepTone.durationOutId, "RogerBeep Dauer", 154, 153, 51, "ms", 363, 154},
    {MorseTone.frequencyOutId, "Morse-Punkt Frequenz", 326, 325, 56, "Hz", 367, 328},
    {MorseTone.durationOutId, "Morse-Punkt Dauer", 341, 340, 56, "ms", 368, 341},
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
      addActiveLevels(out);
    else if (row.kind == ParameterKind::FeatureFlags)
      addFeatureSwitches(out);
    else
      addParameterRow(row, out);
  }
  addToneReadouts(out);
  return out;
}
