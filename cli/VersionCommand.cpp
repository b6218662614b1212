// SPDX-License-Identifier: GPL-3.0-or-later
// version: the board's firmware version, and whether it is supported.
#include <memory>

#include "cli/Output.h"
#include "cli/Subcommand.h"
#include "diagnostics/TerminalText.h"
#include "worker/OutcomeText.h"

namespace {

int showVersion(const std::string& port) {
  BoardSession session(port, ProgressBar::Hidden);
  const JobOutcome outcome = session.checkVersion();
  if (outcome.succeeded()) {
    printResult(terminalText(outcome.versionReply).c_str());
    return ExitSuccess;
  }
  char text[OutcomeTextCapacity];
  describeOutcome(outcome, text, BoardText::Escaped);
  printMessage(text);
  return ExitBoardFailed;
}

}  // namespace

Subcommand setupVersion(CLI::App& app, const Settings&) {
  auto port = std::make_shared<std::string>(DefaultPortName);
  CLI::App* version =
      app.add_subcommand("version", "The board's firmware version, and whether it is supported");
  addPortOption(*version, *port);
  return {version, [port] { return showVersion(*port); }};
}
