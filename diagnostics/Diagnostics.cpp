// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/Diagnostics.h"

#include <atomic>
#include <cstdio>

namespace {

// Read on the worker's thread too; set before it runs, but atomic so no tool need take our word.
std::atomic<DiagnosticSink> currentSink{nullptr};

}  // namespace

void setDiagnosticSink(DiagnosticSink sink) {
  currentSink.store(sink);
}

void diagnose(DiagnosticKind kind, const char* text) {
  const DiagnosticSink sink = currentSink.load();
  (sink != nullptr ? sink : standardStreamsSink)(kind, text);
}

void standardStreamsSink(DiagnosticKind kind, const char* text) {
  std::FILE* stream = kind == DiagnosticKind::Serial ? stdout : stderr;
  std::fputs(text, stream);
  std::fflush(stream);
}
