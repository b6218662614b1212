// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A child left running while this process talks to it (POSIX): its standard input and output
// are pipes to this process, its standard error is this process's own. Spawned as runChild
// spawns, in a process group of its own; the group is ended when the object goes and the child
// has not been waited for.
class StartedChild {
 public:
  explicit StartedChild(const std::vector<std::string>& words);
  ~StartedChild();
  StartedChild(const StartedChild&) = delete;
  StartedChild& operator=(const StartedChild&) = delete;

  bool started() const { return pid > 0; }
  // The end of its standard output that this process reads.
  int output() const { return out; }
  // Closing its input tells a child that reads it to end.
  void closeInput();
  // Its exit code; -1 when a signal ended it, or when it had not ended within seconds (its
  // group is then ended).
  int wait(double seconds);

 private:
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  bool waited = false;
  int code = -1;
};
