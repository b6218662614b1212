// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Text from a board, a network peer or a file as it may reach a terminal: printable ASCII stays,
// every other byte and the backslash become \xNN, so that no control sequence is obeyed.
std::string terminalText(std::string_view text);

// A name of this system (a port, a device, a file or a folder) as it may reach a terminal or a
// single-line text: its UTF-8 characters stay, the backslash too (Windows paths hold it); the
// controls (C0, DEL and the C1 controls U+0080 to U+009F), the bidirectional marks, embeddings,
// overrides and isolates, and every byte that is not UTF-8 become \xNN, byte by byte.
std::string terminalName(std::string_view text);
