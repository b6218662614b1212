// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "form/ParameterTable.h"

namespace {

bool isEditField(const ParameterRow& row) {
  return row.kind != ParameterKind::LevelFlags && row.kind != ParameterKind::FeatureFlags;
}

TEST(ParameterTable, CoversBytesOneToFiftyOneOnceInOrder) {
  int32_t next = 1;
  for (const ParameterRow& row : ParameterTable) {
    SCOPED_TRACE(row.offset);
    EXPECT_EQ(row.offset, next);
    next = row.offset + row.width;
  }
  EXPECT_EQ(next, 52);
}

TEST(ParameterTable, ControlIdsAreUnique) {
  std::set<int32_t> ids;
  size_t count = 0;
  auto add = [&](int32_t id) {
    ids.insert(id);
    ++count;
  };
  for (const ParameterRow& row : ParameterTable) {
    if (isEditField(row)) add(row.controlId);
  }
  for (const LevelPair& pair : LevelPairs) {
    add(pair.highId);
    add(pair.lowId);
  }
  for (const FeatureSwitch& feature : FeatureSwitches) add(feature.controlId);
  EXPECT_EQ(count, 25u + 8u + 6u);
  EXPECT_EQ(ids.size(), count);
}

TEST(ParameterTable, StartupOrderIsTheEditFieldsInTableOrder) {
  std::vector<int32_t> fields;
  for (const ParameterRow& row : ParameterTable) {
    if (isEditField(row)) fields.push_back(row.controlId);
  }
  EXPECT_EQ(fields, std::vector<int32_t>(StartupFieldOrder.begin(), StartupFieldOrder.end()));
}

// The umlauts must reach the window as UTF-8, whatever editor touched the source.
TEST(ParameterTable, LabelsWithUmlautsAreUtf8) {
  const struct {
    int32_t controlId;
    const char* bytes;
  } cases[] = {
      {1009, "PTT Abfallverz\xC3\xB6gerung (1/10 s)"},
      {1014, "Startverz\xC3\xB6gerung (1/10 s)"},
      {1015, "Squelch Offen ohne Verz\xC3\xB6gerung (1/10 s)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.controlId);
    const ParameterRow* found = nullptr;
    for (const ParameterRow& row : ParameterTable) {
      if (row.controlId == c.controlId) found = &row;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found->label), c.bytes);
    EXPECT_EQ(std::string(found->unit), "(1/10) s");
  }
}

}  // namespace
