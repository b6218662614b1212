// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

// Where the board history lives. folder is "" when it is on but no folder can be found (no home
// folder); error then says why.
struct HistoryLocation {
  bool enabled = true;
  std::string folder;
  std::string error;
};

enum class HistoryPlatform { Posix, Windows, Mac };

// An environment variable's value, nullptr when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// QUORVANE_HISTORY=off turns the history off, QUORVANE_HISTORY_DIR names its folder; otherwise
// it lies in the platform's data folder for the user's own files.
HistoryLocation historyLocation(HistoryPlatform platform, const EnvironmentLookup& environment);
// The same for this program's platform and environment.
HistoryLocation historyLocation();
