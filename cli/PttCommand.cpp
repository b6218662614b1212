// SPDX-License-Identifier: GPL-3.0-or-later
// ptt: sets the PTT mode.
#include <memory>

#include "cli/Subcommand.h"

namespace {

struct PttOptions {
  std::string port = DefaultPortName;
  std::string mode;
};

JobCode pttCode(const std::string& mode) {
  if (mode == "auto") return JobCode::PttAuto;
  if (mode == "on") return JobCode::PttOn;
  return JobCode::PttOff;
}

}  // namespace

Subcommand setupPtt(CLI::App& app, const Settings&) {
  auto options = std::make_shared<PttOptions>();
  CLI::App* ptt = app.add_subcommand("ptt", "Sets the PTT mode");
  addPortOption(*ptt, options->port);
  ptt->add_option("mode", options->mode, "auto, on or off")
      ->required()
      ->check(CLI::IsMember({"auto", "on", "off"}));
  return {ptt, [options] { return runBoardCommand(options->port, pttCode(options->mode)); }};
}
