// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// What a child process did: its exit code and both of its output streams.
struct ChildRun {
  bool started = false;
  std::string startError;  // why it did not start
  int exitCode = -1;       // 128 + the signal's number when a signal ended it
  std::string out;
  std::string err;
};

// Runs words[0] with the other words as its arguments, found on PATH as execvp finds it and
// never through a shell, with no standard input; waits for its end and gives what it wrote.
// Safe to call from several threads at once: no child inherits another's streams.
ChildRun runChild(const std::vector<std::string>& words);

// This program's own executable, to run again as a child; "" when the system does not say.
std::string ownExecutable();

// The stream passes bytes unchanged (on Windows no CR is added before LF, nor taken away).
void useBinaryMode(std::FILE* stream);
