// SPDX-License-Identifier: GPL-3.0-or-later
// set: changes parameters of a file by key.
#include <memory>

#include "cli/FileCommands.h"
#include "cli/Output.h"
#include "cli/Subcommand.h"

namespace {

struct SetOptions {
  std::string file;
  std::vector<std::string> assignments;
};

}  // namespace

Subcommand setupSet(CLI::App& app, const Settings&) {
  auto options = std::make_shared<SetOptions>();
  CLI::App* set =
      app.add_subcommand("set", "Changes parameters of a file by key (see show --keys)");
  set->add_option("file", options->file, ".eep file to change")->required();
  set->add_option("assignments", options->assignments, "KEY=VALUE ...")->required();
  return {set, [options] { return setParameters(options->file, options->assignments); }};
}
