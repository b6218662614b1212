// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one way the core's diagnostics leave it: the port's settings, sends and errors, the file
// reader's and writer's errors, and warnings for the user. Each front end sets the sink once,
// before it starts any thread; until then the standard streams take them.

enum class DiagnosticKind {
  Serial,   // the port's line settings, "Message sent", its errors and error codes
  File,     // "Error on open of file", "Error on write of file"
  Warning,  // a warning for the user, such as an unencrypted network port
};

// Gets each text as the core wrote it, line end included, on the thread that wrote it.
using DiagnosticSink = void (*)(DiagnosticKind kind, const char* text);

// nullptr gives the standard streams back.
void setDiagnosticSink(DiagnosticSink sink);
void diagnose(DiagnosticKind kind, const char* text);

// The window's sink: serial diagnostics on standard output, the rest on standard error, each
// flushed at once, so that they stand in the order they came.
void standardStreamsSink(DiagnosticKind kind, const char* text);
