// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// How long a child may run and how much of it is kept. A child over its time, or over its
// output's size, is ended with every process it started (its process group).
struct ChildLimits {
  double seconds = 0;                  // 0: no limit
  size_t outputBytes = 0;              // standard output beyond this ends the child; 0: no cap
  size_t errorTailBytes = 0;           // only the last lines of standard error up to this; 0: all
  const std::string* input = nullptr;  // its standard input; none: an empty one
  bool errorOnTerminal = false;        // standard error a pseudo-terminal (POSIX), as in a shell
};

// What a child process did: its exit code and both of its output streams.
struct ChildRun {
  bool started = false;
  std::string startError;   // why it did not start
  int exitCode = -1;        // 128 + the signal's number when a signal ended it
  bool timedOut = false;    // ended for its time limit
  bool overflowed = false;  // ended for the size of its output
  std::string out;
  std::string err;
};

// Runs words[0] with the other words as its arguments, found on PATH as execvp finds it and
// never through a shell, in a process group of its own; waits for its end (or its limit) and
// gives what it wrote. Safe to call from several threads at once: no child inherits another's
// streams.
ChildRun runChild(const std::vector<std::string>& words, const ChildLimits& limits = {});

// From now on SIGTERM, SIGINT or SIGHUP to this process first ends every running child's
// process group, then this process by that signal. Call before any other thread starts.
void endChildrenWithThisProcess();

// This program's own executable, to run again as a child; "" when the system does not say.
std::string ownExecutable();

// The stream passes bytes unchanged (on Windows no CR is added before LF, nor taken away).
void useBinaryMode(std::FILE* stream);
