// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliHistory.h"

#include <mutex>
#include <string>
#include <vector>

#include "cli/Output.h"

namespace {

std::mutex warningsLock;
std::vector<std::string> warnings;  // guarded by warningsLock

}  // namespace

BoardHistory& cliHistory() {
  static BoardHistory history(historyLocation(), [](const std::string& line) {
    std::lock_guard lock(warningsLock);
    warnings.push_back("Warning: " + line);
  });
  return history;
}

void finishCliHistory() {
  cliHistory().flush();
  std::vector<std::string> lines;
  {
    std::lock_guard lock(warningsLock);
    lines.swap(warnings);
  }
  for (const std::string& line : lines) printMessage(line.c_str());
}
