// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/StartedChild.h"

// Another program, run with its standard input and output on pipes to the test, spawned by the
// program's own StartedChild.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& arguments) : child(arguments) {}

  bool started() const { return child.started(); }

  // What it wrote up to and including the first line that is exactly line, or all it wrote
  // before it ended or stayed quiet for timeoutMs.
  std::string readThroughLine(const std::string& line, int timeoutMs = 15000) {
    std::string got;
    while (readByte(got, timeoutMs)) {
      if (got.back() != '\n') continue;
      const size_t end = got.size() - 1;
      const size_t before = end == 0 ? std::string::npos : got.rfind('\n', end - 1);
      const size_t start = before == std::string::npos ? 0 : before + 1;
      if (got.compare(start, end - start, line) == 0) break;
    }
    return got;
  }
  // All it writes until it ends (or stays quiet for timeoutMs).
  std::string readAll(int timeoutMs = 30000) {
    std::string got;
    while (readByte(got, timeoutMs)) {
    }
    return got;
  }

  // Closing its input tells it to end.
  void closeInput() { child.closeInput(); }
  // Its exit code; -1 when it did not exit by itself, also when it had not ended 30 s on (it is
  // then ended, so that a hung child fails the test instead of stopping it).
  int wait() { return child.wait(30); }

 private:
  bool readByte(std::string& got, int timeoutMs) const {
    pollfd watched{child.output(), POLLIN, 0};
    char c;
    if (poll(&watched, 1, timeoutMs) != 1 || ::read(child.output(), &c, 1) != 1) return false;
    got += c;
    return true;
  }

  StartedChild child;
};
