// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "history/HistoryFolder.h"

namespace {

struct FolderCase {
  HistoryPlatform platform;
  std::map<std::string, std::string> environment;
  bool enabled;
  const char* folder;
};

TEST(HistoryFolderTest, FolderFollowsTheEnvironmentAndThePlatform) {
  using P = HistoryPlatform;
  const FolderCase cases[] = {
      {P::Posix, {{"HOME", "/home/ann"}}, true, "/home/ann/.local/share/quorvane/history"},
      {P::Posix,
       {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}},
       true,
       "/data/quorvane/history"},
      // A relative XDG_DATA_HOME is not taken.
      {P::Posix,
       {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "data"}},
       true,
       "/home/ann/.local/share/quorvane/history"},
      {P::Posix, {{"HOME", "/home/ann"}, {"QUORVANE_HISTORY_DIR", "/tmp/h"}}, true, "/tmp/h"},
      {P::Posix, {{"HOME", "/home/ann"}, {"QUORVANE_HISTORY", "off"}}, false, ""},
      {P::Posix, {{"QUORVANE_HISTORY", "off"}, {"QUORVANE_HISTORY_DIR", "/tmp/h"}}, false, ""},
      {P::Posix,
       {{"HOME", "/home/ann"}, {"QUORVANE_HISTORY", "on"}},
       true,
       "/home/ann/.local/share/quorvane/history"},
      {P::Posix, {}, true, ""},
      {P::Windows,
       {{"LOCALAPPDATA", "C:\\Users\\ann\\AppData\\Local"}},
       true,
       "C:\\Users\\ann\\AppData\\Local\\Quorvane\\history"},
      {P::Windows, {{"HOME", "/home/ann"}}, true, ""},
      {P::Mac,
       {{"HOME", "/Users/ann"}, {"XDG_DATA_HOME", "/data"}},
       true,
       "/Users/ann/Library/Application Support/Quorvane/history"},
      {P::Mac, {{"QUORVANE_HISTORY_DIR", "/tmp/h"}}, true, "/tmp/h"},
  };
  for (const FolderCase& c : cases) {
    const HistoryLocation location = historyLocation(c.platform, [&c](const char* name) {
      const auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    });
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(location.enabled, c.enabled);
    EXPECT_EQ(location.folder, c.folder);
    // No folder while on: the reason is given.
    EXPECT_EQ(location.error.empty(), !c.enabled || c.folder[0] != '\0');
  }
}

}  // namespace
