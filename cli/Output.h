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

// Results go to results (standard output as the program started), everything else to messages
// (standard error). The core's own diagnostics on standard output are kept out of the results.
struct Output {
  std::FILE* results = stdout;
  std::FILE* messages = stderr;
  bool diagnosticsHidden = false;  // the core's standard output goes to /dev/null
};
extern Output output;

// Keeps standard output for the results and sends what the core writes there (line settings,
// "Message sent" per command) to the null device, or to standard error with showDiagnostics.
void separateDiagnostics(bool showDiagnostics);

// While it lives, what the core writes to standard error itself (the file reader's and writer's
// "Error on open of file") goes where the core's other diagnostics go, so that a refused file is
// told once, by the command line's own line with the path. Only while no other thread writes.
class CoreErrorsAsDiagnostics {
 public:
  CoreErrorsAsDiagnostics();
  ~CoreErrorsAsDiagnostics();
  CoreErrorsAsDiagnostics(const CoreErrorsAsDiagnostics&) = delete;
  CoreErrorsAsDiagnostics& operator=(const CoreErrorsAsDiagnostics&) = delete;

 private:
  int savedError = -1;
};

// One line on the results; one line on the messages.
void printResult(const char* text);
void printMessage(const char* text);
