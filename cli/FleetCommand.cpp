// SPDX-License-Identifier: GPL-3.0-or-later
// fleet: checks, backs up and restores every board that a fleet file lists, each in a child
// process of its own (the core has one image per process), several at once.
#include <memory>

#include "cli/ChildProcess.h"
#include "cli/FleetFile.h"
#include "cli/FleetRead.h"
#include "cli/FleetReport.h"
#include "cli/FleetRestore.h"
#include "cli/Output.h"
#include "cli/Subcommand.h"

namespace {

struct FleetOptions {
  std::string file;
  FleetPace pace;
  FleetOutput output;
  RestoreChoice restore;
};

enum class FleetJob { Check, Backup, Restore };

int runFleet(FleetJob job, FleetOptions options, const Settings& settings) {
  // A signal to this process ends every board's child first: none lives on to write records.
  endChildrenWithThisProcess();
  options.output.quiet = settings.quiet;
  std::vector<FleetBoard> boards;
  std::string error;
  if (!readFleetFile(options.file, boards, error))
    return reportUnusable(error, options.output.json);
  if (job == FleetJob::Restore) return restoreFleet(boards, options.pace, options.restore);
  const std::vector<BoardRead> reads =
      readFleet(boards, options.pace, checkProgress(boards, options.output.quiet));
  return job == FleetJob::Check ? reportCheck(boards, reads, options.output)
                                : reportBackup(boards, reads);
}

void addFleetOptions(CLI::App& command, FleetOptions& options) {
  command.add_option("file", options.file, "The fleet file (TOML, one [[board]] per board)")
      ->required();
  command.add_option("-j,--jobs", options.pace.jobs, "Boards read at once (default 4)")
      ->check(CLI::Range(1, 64));
  command
      .add_option("--timeout", options.pace.seconds,
                  "Seconds one board may take, waits for a busy port included (default 180)")
      ->check(CLI::Range(0.1, 86400.0));
}

}  // namespace

Subcommand setupFleet(CLI::App& app, const Settings& settings) {
  auto options = std::make_shared<FleetOptions>();
  CLI::App* fleet =
      app.add_subcommand("fleet", "Checks, backs up or restores every board of a fleet file");
  fleet->require_subcommand(1);
  CLI::App* check = fleet->add_subcommand(
      "check",
      "Reads every board and compares it with its expected file: exit 0 all ok, 1 some differ, "
      "2 some unreachable or refused, 3 the fleet file or the options could not be used");
  addFleetOptions(*check, *options);
  check->add_flag("--json", options->output.json, "One JSON object per board, with stable keys");
  check->add_option("--prometheus", options->output.prometheus,
                    "Also write the fleet's state to this file for the node exporter's "
                    "textfile collector (name it *.prom)");
  CLI::App* backup =
      fleet->add_subcommand("backup", "Reads every board into the board history alone");
  addFleetOptions(*backup, *options);
  CLI::App* restore = fleet->add_subcommand(
      "restore", "Sends each board that differs from its expected file that file, and verifies it");
  addFleetOptions(*restore, *options);
  restore->add_option("--board", options->restore.names,
                      "Only the board of this name (repeatable)");
  restore->add_flag("--yes", options->restore.yes, "Write without asking (for scripts)");
  restore->add_flag("--dry-run", options->restore.dryRun, "Only show what would be written");
  return {fleet, [options, check, backup, restore, &settings] {
            if (check->parsed()) return runFleet(FleetJob::Check, *options, settings);
            if (backup->parsed()) return runFleet(FleetJob::Backup, *options, settings);
            if (restore->parsed()) return runFleet(FleetJob::Restore, *options, settings);
            return static_cast<int>(FleetUnknown);
          }};
}
