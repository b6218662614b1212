// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "history/BoardHistory.h"

// The board history of this quorvane-cli run: every board session keeps its transfers there.
BoardHistory& cliHistory();
// Waits until every record so far is written, then prints one warning line if any could not be,
// and each file of the history passed over once, on the command's own thread. The command's
// result stands.
void finishCliHistory();
// The history record that holds bytes as the board's newest of them; "" when there is none.
std::string recordHolding(const uint8_t* bytes);
