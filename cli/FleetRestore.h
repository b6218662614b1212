// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "cli/FleetFile.h"
#include "cli/FleetRead.h"

// Which boards fleet restore may write, and whether it asks first.
struct RestoreChoice {
  std::vector<std::string> names;  // only these boards; none: every board
  bool yes = false;                // write without asking
  bool dryRun = false;             // only show what would be written
};

// fleet restore: reads every chosen board (the history keeps each as it was), then sends each
// that differs from its expected file that file and verifies it, here or through its site.
// Boards that are ok are left alone. On a terminal it shows what it will write and asks once.
// The summary, then one line per board. Critical when a board could not be read or written,
// warning when boards still differ (a dry run, or no to the question), unknown for a choice
// that cannot be used.
int restoreFleet(const std::vector<FleetBoard>& boards, const FleetPace& pace,
                 const RestoreChoice& choice);
