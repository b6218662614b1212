// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Text from a board, a network peer or a file as it may reach a terminal: printable ASCII stays,
// every other byte and the backslash become \xNN, so that no control sequence is obeyed.
std::string terminalText(std::string_view text);
