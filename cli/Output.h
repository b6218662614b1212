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
};
extern Output output;

// Keeps standard output for the results and sends what the core writes there (line settings,
// "Message sent" per command) to the null device, or to standard error with showDiagnostics.
void separateDiagnostics(bool showDiagnostics);

// One line on the results; one line on the messages.
void printResult(const char* text);
void printMessage(const char* text);
