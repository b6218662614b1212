// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of set and show --json: stable ASCII names, one per control, none twice.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/Assignments.h"
#include "form/ParameterTable.h"

namespace {

TEST(KeysTest, EveryControlHasAUniqueLowerCaseKeyThatSetTakes) {
  std::set<std::string> keys;
  auto check = [&keys](const std::string& key, bool settable) {
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos)
        << key;
    EXPECT_TRUE(keys.insert(key).second) << key << " twice";
    EXPECT_EQ(!allowedValues(key).empty(), settable) << key;
  };
  for (const ParameterRow& row : ParameterTable) {
    const bool flags =
        row.kind == ParameterKind::LevelFlags || row.kind == ParameterKind::FeatureFlags;
    check(row.key, !flags);  // the flag bytes are set through their pairs and switches
  }
  for (const LevelPair& pair : LevelPairs) check(pair.key, true);
  for (const FeatureSwitch& feature : FeatureSwitches) check(feature.key, true);
  EXPECT_EQ(keys.size(), 27u + 4u + 6u);
}

}  // namespace
