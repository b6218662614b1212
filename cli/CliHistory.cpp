// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliHistory.h"

#include "cli/Output.h"

BoardHistory& cliHistory() {
  static BoardHistory history(historyLocation(), [](const std::string& line) {
    printMessage(("Warning: " + line).c_str());
  });
  return history;
}
