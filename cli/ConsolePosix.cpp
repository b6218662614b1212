// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include "cli/Console.h"

void prepareConsole(std::FILE*, std::FILE*) {}

bool standardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

bool standardInputIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
}
