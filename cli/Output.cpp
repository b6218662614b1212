// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Output.h"

#include "diagnostics/Diagnostics.h"

Output output;

namespace {

void commandLineSink(DiagnosticKind kind, const char* text) {
  if (kind != DiagnosticKind::Warning && !output.showDiagnostics) return;
  std::fputs(text, output.messages);
  std::fflush(output.messages);
}

}  // namespace

void routeDiagnostics(bool showDiagnostics) {
  output.showDiagnostics = showDiagnostics;
  setDiagnosticSink(commandLineSink);
}

void printResult(const char* text) {
  std::fprintf(output.results, "%s\n", text);
  std::fflush(output.results);
}

void printMessage(const char* text) {
  std::fprintf(output.messages, "%s\n", text);
  std::fflush(output.messages);
}
