// SPDX-License-Identifier: GPL-3.0-or-later
// version: the board's firmware version, and whether it is supported.
#include <memory>

#include "cli/Output.h"
#include "cli/Subcommand.h"
#include "worker/OutcomeText.h"

namespace {

int showVersion(const std::string& port) {
  BoardSession session(port, ProgressBar::Hidden);
  const JobOutcome outcome = session.checkVersion();
  if (outcome.succeeded()) {
    printResult(outcome.versionReply);
    return ExitSuccess;
  }
  char text[OutcomeTextCapacity];
  describeOutcome(outcome, text);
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
