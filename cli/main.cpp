// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli: backs up, compares, changes and restores a repeater controller's configuration
// from a shell, with the window's jobs and texts.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <string_view>
#include <vector>

#include "cli/Console.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "cli/Subcommand.h"

namespace {

// Every subcommand, in the order --help lists them; each lives in its own file.
constexpr SubcommandSetup Subcommands[] = {
    setupPorts,   setupShow,  setupDiff, setupSet,  setupReceive, setupSend,
    setupVersion, setupReset, setupPtt,  setupTest, setupHistory, setupFleet,
};

// A usage error of fleet is "unknown" (3), as monitoring plugins have it, and with --json also
// one JSON object; every other command's is ExitUsage.
int usageError(int argc, char** argv, const CLI::ParseError& error) {
  int first = 1;
  while (first < argc && argv[first][0] == '-') ++first;
  if (first >= argc || std::string_view(argv[first]) != "fleet") return ExitUsage;
  const bool json = std::any_of(argv + first, argv + argc, [](const char* word) {
    return std::string_view(word) == "--json";
  });
  if (json)
    printResult(("{\"state\": \"unknown\", \"error\": " + jsonText(error.what()) + "}").c_str());
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Backs up, compares, changes and restores the configuration of a repeater "
      "controller, and sends it its test, reset and PTT commands."};
  app.name("quorvane-cli");
  app.set_version_flag("--version", std::string("quorvane-cli ") + QUORVANE_VERSION);
  app.require_subcommand(1);
  Settings settings;
  bool diagnostics = false;
  app.add_flag("-q,--quiet", settings.quiet, "No progress bar on standard error");
  app.add_flag("--diagnostics", diagnostics,
               "The serial port's diagnostics (line settings, sends) on standard error");
  app.fallthrough();

  std::vector<Subcommand> subcommands;
  for (SubcommandSetup setup : Subcommands) subcommands.push_back(setup(app, settings));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? ExitSuccess : usageError(argc, argv, error);
  }

  routeDiagnostics(diagnostics);
  prepareConsole(output.results, output.messages);
  for (const Subcommand& subcommand : subcommands) {
    if (subcommand.command->parsed()) return subcommand.run();
  }
  return ExitUsage;  // require_subcommand(1) lets none through
}
