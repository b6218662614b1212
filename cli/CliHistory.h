// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/BoardHistory.h"

// The board history of this quorvane-cli run: every board session keeps its transfers there.
BoardHistory& cliHistory();
// Waits until every record so far is written, then prints a warning line for each that could not
// be, on the command's own thread. The command's result stands.
void finishCliHistory();
