// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's placement data against the form's tables, without a window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "form/ParameterTable.h"
#include "link/WindowSeam.h"
#include "ui/DialogLayout.h"

namespace {

std::map<int32_t, std::vector<ControlPlacement>> placementsById() {
  std::map<int32_t, std::vector<ControlPlacement>> byId;
  for (const ControlPlacement& placement : dialogLayout()) byId[placement.id].push_back(placement);
  return byId;
}

// The static text with this text whose top lies on the row at y, or nullptr.
const ControlPlacement* textOnRow(const std::vector<ControlPlacement>& texts, const char* text,
                                  int32_t y) {
  for (const ControlPlacement& placement : texts) {
    if (std::string(placement.text) == text && placement.y == y + 2) return &placement;
  }
  return nullptr;
}

TEST(DialogLayout, EveryControlOfTheFormIsPlacedOnceWithItsKind) {
  auto byId = placementsById();
  const auto expectOnce = [&](int32_t id, ControlKind kind) {
    SCOPED_TRACE(id);
    ASSERT_EQ(byId[id].size(), 1u);
    EXPECT_EQ(byId[id].front().kind, kind);
  };
  for (const ParameterRow& row : ParameterTable) {
    if (row.kind != ParameterKind::LevelFlags && row.kind != ParameterKind::FeatureFlags)
      expectOnce(row.controlId, ControlKind::EditField);
  }
  for (const LevelPair& pair : LevelPairs) {
    expectOnce(pair.highId, ControlKind::HighButton);
    expectOnce(pair.lowId, ControlKind::LowButton);
    EXPECT_EQ(byId[pair.highId].front().y, byId[pair.lowId].front().y) << "one row per pair";
  }
  for (const FeatureSwitch& feature : FeatureSwitches)
    expectOnce(feature.controlId, ControlKind::CheckBox);
  expectOnce(StatusLineId, ControlKind::StatusLine);
}

TEST(DialogLayout, LabelAndUnitStandOnTheirFieldsRow) {
  auto byId = placementsById();
  const std::vector<ControlPlacement>& texts = byId[StaticId];
  for (const ParameterRow& row : ParameterTable) {
    if (row.kind != ParameterKind::Unsigned && row.kind != ParameterKind::Signed32 &&
        row.kind != ParameterKind::Chars)
      continue;
    SCOPED_TRACE(row.label);
    ASSERT_EQ(byId[row.controlId].size(), 1u);
    const ControlPlacement& field = byId[row.controlId].front();
    const ControlPlacement* label = textOnRow(texts, row.label, field.y);
    ASSERT_NE(label, nullptr);
    EXPECT_LT(label->x + label->width, field.x);
    if (row.unit[0] == '\0') continue;
    const ControlPlacement* unit = textOnRow(texts, row.unit, field.y);
    ASSERT_NE(unit, nullptr);
    EXPECT_GT(unit->x, field.x + field.width);
  }
}

}  // namespace
