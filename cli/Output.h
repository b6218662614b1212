// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

// What the program's exit code says.
enum ExitCode : int {
  ExitSuccess = 0,
  ExitBoardFailed = 1,  // the board failed or refused, or diff found differences
  ExitUsage = 2,
  ExitFileFailed = 3,
};

// Results go to results (standard output), everything else to messages (standard error).
struct Output {
  std::FILE* results = stdout;
  std::FILE* messages = stderr;
  bool showDiagnostics = false;  // the core's diagnostics on the messages
};
extern Output output;

// Sets the core's diagnostics sink for the command line: its warnings go to the messages; the
// port's diagnostics (line settings, "Message sent" per command) and the file reader's and
// writer's errors only with showDiagnostics, for the command line tells a refused file once, by
// its own line with the path. Call before any core code runs.
void routeDiagnostics(bool showDiagnostics);

// One line on the results; one line on the messages.
void printResult(const char* text);
void printMessage(const char* text);
