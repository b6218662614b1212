// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "session/TypedName.h"

TEST(PathAsTyped, UndoesOnlyTheExtensionTheDialogAdded) {
  struct Case {
    const char* returned;
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      // The dialog added the filter's extension to a bare name.
      {"C:\\Users\\op\\settings.eep", "settings", "C:\\Users\\op\\settings"},
      {"Z:\\tmp\\a\\settings.eep", "Z:\\tmp\\a\\settings", "Z:\\tmp\\a\\settings"},
      {"Z:\\tmp\\a\\settings.eep", "Z:/tmp/a/settings", "Z:\\tmp\\a\\settings"},
      // An extension of the user's own, or the filter's one typed, stays.
      {"C:\\op\\settings.eep", "settings.eep", "C:\\op\\settings.eep"},
      {"C:\\op\\settings.txt.eep", "settings.txt", "C:\\op\\settings.txt"},
      {"C:\\op\\settings.txt", "settings.txt", "C:\\op\\settings.txt"},
      // In quotes the dialog adds nothing, and nothing is taken away.
      {"C:\\op\\settings", "\"settings\"", "C:\\op\\settings"},
      {"C:\\op\\settings.eep", "\"settings.eep\"", "C:\\op\\settings.eep"},
      // Whatever else differs is the dialog's own doing: its path stands.
      {"C:\\op\\other.eep", "settings", "C:\\op\\other.eep"},
      {"C:\\op\\settingsx.eep", "settings", "C:\\op\\settingsx.eep"},
      {"C:\\op\\settings.eep", "", "C:\\op\\settings.eep"},
      {"C:\\op\\settings.", "settings", "C:\\op\\settings."},
      {"C:\\op\\settings.a.b", "settings", "C:\\op\\settings.a.b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pathAsTyped(c.returned, c.typed), c.expected)
        << "returned " << c.returned << ", typed " << c.typed;
  }
}
