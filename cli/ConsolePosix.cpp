// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include "cli/Console.h"

const char* const NullDevice = "/dev/null";

void prepareConsole(std::FILE*, std::FILE*) {}

bool standardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}
