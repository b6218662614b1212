// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "cli/FleetFile.h"
#include "cli/FleetRead.h"

// fleet check: one line per board (name, port, state, version, time), under a board that
// differs from its expected file the parameters that do as diff lists them, under one not read
// why. With json one object per board instead. The exit code: 2 when a board was unreachable or
// refused, else 1 when one differs, else 0.
int reportCheck(const std::vector<FleetBoard>& boards, const std::vector<BoardRead>& reads,
                bool json);
// fleet backup: one line per board with the record that holds its read, or why it has none.
// The exit code: 2 when a board was unreachable or refused, else 1 when a read was not kept.
int reportBackup(const std::vector<FleetBoard>& boards, const std::vector<BoardRead>& reads);
