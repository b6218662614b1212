// SPDX-License-Identifier: GPL-3.0-or-later
// diff: the parameters in which two configurations differ.
#include <memory>

#include "cli/FileCommands.h"
#include "cli/Output.h"
#include "cli/StandardStreams.h"
#include "cli/Subcommand.h"

namespace {

struct DiffOptions {
  std::vector<std::string> files;
  std::vector<std::string> ports;
  CLI::Option* fileOption = nullptr;
  CLI::Option* portOption = nullptr;
};

// The two operands of diff in the order given, each a file or --port P.
bool diffSources(CLI::App& diff, const DiffOptions& options, std::vector<Source>& sources) {
  size_t nextFile = 0;
  size_t nextPort = 0;
  for (const CLI::Option* option : diff.parse_order()) {
    if (option == options.fileOption && nextFile < options.files.size())
      sources.push_back({options.files[nextFile++], ""});
    if (option == options.portOption && nextPort < options.ports.size())
      sources.push_back({"", options.ports[nextPort++]});
  }
  return sources.size() == 2;
}

int diffConfigurations(const Source& before, const Source& after, const Settings& settings) {
  ParameterBlock first;
  ParameterBlock second;
  if (int failed = readSourceOrInput(before, first, settings); failed != ExitSuccess) return failed;
  if (int failed = readSourceOrInput(after, second, settings); failed != ExitSuccess) return failed;
  return diffBlocks(first, second);
}

int runDiff(CLI::App& diff, const DiffOptions& options, const Settings& settings) {
  std::vector<Source> sources;
  if (!diffSources(diff, options, sources)) {
    printMessage("diff takes two configurations, each a file or --port P");
    return ExitUsage;
  }
  return diffConfigurations(sources[0], sources[1], settings);
}

}  // namespace

Subcommand setupDiff(CLI::App& app, const Settings& settings) {
  auto options = std::make_shared<DiffOptions>();
  CLI::App* diff = app.add_subcommand(
      "diff", "The parameters in which two configurations differ; exit 1 when some do");
  options->fileOption =
      diff->add_option("files", options->files, ".eep files to compare; - for standard input");
  options->portOption = diff->add_option("-p,--port", options->ports,
                                         std::string("A board in place of a file: ") + PortHelp)
                            ->check(portNameCheck());
  // Each --port takes one port, never the next operand.
  options->portOption->allow_extra_args(false);
  return {diff, [diff, options, &settings] { return runDiff(*diff, *options, settings); }};
}
