// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Output.h"

#include <fcntl.h>
#include <unistd.h>

#include "cli/Console.h"

Output output;

void separateDiagnostics(bool showDiagnostics) {
  std::fflush(stdout);
  const int resultFd = ::dup(STDOUT_FILENO);
  if (resultFd < 0) return;  // keep everything on standard output rather than lose it
  std::FILE* results = ::fdopen(resultFd, "w");
  if (results == nullptr) {
    ::close(resultFd);
    return;
  }
  const int target = showDiagnostics ? ::dup(STDERR_FILENO) : ::open(NullDevice, O_WRONLY);
  const bool redirected = target >= 0 && ::dup2(target, STDOUT_FILENO) >= 0;
  if (target >= 0) ::close(target);
  if (!redirected) {
    std::fclose(results);
    return;
  }
  output.results = results;
  output.diagnosticsHidden = !showDiagnostics;
}

CoreErrorsAsDiagnostics::CoreErrorsAsDiagnostics() {
  if (!output.diagnosticsHidden) return;
  std::fflush(stderr);
  savedError = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  // Without both the core's line stays: told twice rather than an error lost.
  if (savedError < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
    if (savedError >= 0) ::close(savedError);
    savedError = -1;
  }
  if (null >= 0) ::close(null);
}

CoreErrorsAsDiagnostics::~CoreErrorsAsDiagnostics() {
  if (savedError < 0) return;
  std::fflush(stderr);
  ::dup2(savedError, STDERR_FILENO);
  ::close(savedError);
}

void printResult(const char* text) {
  std::fprintf(output.results, "%s\n", text);
  std::fflush(output.results);
}

void printMessage(const char* text) {
  std::fprintf(output.messages, "%s\n", text);
  std::fflush(output.messages);
}
