// SPDX-License-Identifier: GPL-3.0-or-later
// reset: resets the board.
#include <memory>

#include "cli/Subcommand.h"

Subcommand setupReset(CLI::App& app, const Settings&) {
  auto port = std::make_shared<std::string>(DefaultPortName);
  CLI::App* reset = app.add_subcommand("reset", "Resets the board");
  addPortOption(*reset, *port);
  return {reset, [port] { return runBoardCommand(*port, JobCode::Reset); }};
}
