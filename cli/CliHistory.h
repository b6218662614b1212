// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/BoardHistory.h"

// The board history of this quorvane-cli run: every board session keeps its transfers there. A
// record that cannot be written is a warning on standard error; the command's result stands.
BoardHistory& cliHistory();
