// SPDX-License-Identifier: GPL-3.0-or-later
// history path: the folder that holds the board history.
#include "cli/HistorySupport.h"
#include "cli/Output.h"
#include "diagnostics/TerminalText.h"

Subcommand setupHistoryPath(CLI::App& history) {
  CLI::App* path = history.add_subcommand("path", "The folder that holds the history");
  return {path, [] {
            HistoryView view;
            if (!view.open()) return static_cast<int>(ExitFileFailed);
            printResult(terminalName(view.folder()).c_str());
            return static_cast<int>(ExitSuccess);
          }};
}
