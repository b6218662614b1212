// SPDX-License-Identifier: GPL-3.0-or-later
// show: every parameter of a file or a board, by its label; or the keys that set takes.
#include <memory>

#include "cli/FileCommands.h"
#include "cli/ImageListing.h"
#include "cli/Output.h"
#include "cli/StandardStreams.h"
#include "cli/Subcommand.h"

namespace {

struct ShowOptions {
  std::string file;
  std::string port;
  bool json = false;
  bool keys = false;
};

int showConfiguration(const Source& source, bool json, const Settings& settings) {
  ParameterBlock block;
  if (int failed = readSourceOrInput(source, block, settings); failed != ExitSuccess) return failed;
  return showBlock(block, json);
}

int showKeys() {
  printKeys(output.results);
  return ExitSuccess;
}

int runShow(const ShowOptions& options, const Settings& settings) {
  if (options.keys) return showKeys();
  if (options.file.empty() == options.port.empty()) {
    printMessage("show takes a file or --port P (one of them)");
    return ExitUsage;
  }
  return showConfiguration({options.file, options.port}, options.json, settings);
}

}  // namespace

Subcommand setupShow(CLI::App& app, const Settings& settings) {
  auto options = std::make_shared<ShowOptions>();
  CLI::App* show = app.add_subcommand("show", "Every parameter of a file or a board, by its label");
  show->add_option("file", options->file, ".eep file to show; - for standard input");
  show->add_option("-p,--port", options->port,
                   std::string("Show the board on this port: ") + PortHelp)
      ->check(portNameCheck());
  show->add_flag("--json", options->json, "One JSON object with stable keys");
  show->add_flag("--keys", options->keys, "The keys that set takes, with their allowed values");
  return {show, [options, &settings] { return runShow(*options, settings); }};
}
