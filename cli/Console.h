// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

// Readies the program's two streams for its UTF-8 texts ("Verzögerung"). A Windows console shows
// bytes in its output code page, so that is UTF-8 while the program runs, and each stream that is
// a console gets the bytes unchanged and in whole lines; elsewhere a terminal takes UTF-8 as it is.
// Call before anything is written to the streams.
void prepareConsole(std::FILE* results, std::FILE* messages);

// Whether standard error is a terminal or console that can redraw a line in place, so the progress
// bar belongs there. A file, a pipe or the null device is none.
bool standardErrorIsTerminal();
// Whether standard input is a terminal or console, where a person can answer a question.
bool standardInputIsTerminal();
