// SPDX-License-Identifier: GPL-3.0-or-later
// fleet: checks and backs up every board that a fleet file lists, each read in a child process
// of its own (the core has one image per process), several at once.
#include <cstdio>
#include <memory>

#include "cli/FleetFile.h"
#include "cli/FleetRead.h"
#include "cli/FleetReport.h"
#include "cli/Output.h"
#include "cli/Subcommand.h"
#include "worker/OutcomeText.h"

namespace {

struct FleetOptions {
  std::string file;
  int jobs = 4;
  bool json = false;
  std::string port = "COM1";  // the hidden board reader's
};

enum class FleetJob { Check, Backup };

int runFleet(FleetJob job, const FleetOptions& options) {
  std::vector<FleetBoard> boards;
  std::string error;
  if (!readFleetFile(options.file, boards, error)) {
    printMessage(error.c_str());
    return ExitFileFailed;
  }
  const std::vector<BoardRead> reads = readFleet(boards, options.jobs);
  return job == FleetJob::Check ? reportCheck(boards, reads, options.json)
                                : reportBackup(boards, reads);
}

// The child's side: one Receive, kept in the history, told as values on standard output.
int readOneBoard(const std::string& port) {
  std::vector<JobOutcome> outcomes;
  {
    BoardSession session(port, ProgressBar::Hidden);
    outcomes = session.run(JobCode::Receive);
  }  // the session's end waits for its record
  if (outcomes.empty()) {
    printResult("state unreachable\nmessage No job could run: the worker thread did not start");
    return ExitBoardFailed;
  }
  const JobOutcome& outcome = outcomes[0];
  const std::string record = outcome.succeeded() ? recordHolding(outcome.bytes) : "";
  const std::string report = childReport(outcome, record);
  std::fputs(report.c_str(), output.results);
  std::fflush(output.results);
  return outcome.succeeded() ? ExitSuccess : ExitBoardFailed;
}

void addFleetFile(CLI::App& command, FleetOptions& options) {
  command.add_option("file", options.file, "The fleet file (TOML, one [[board]] per board)")
      ->required();
  command.add_option("-j,--jobs", options.jobs, "Boards read at once (default 4)")
      ->check(CLI::Range(1, 64));
}

}  // namespace

Subcommand setupFleet(CLI::App& app, const Settings& settings) {
  (void)settings;  // the children draw no progress bar
  auto options = std::make_shared<FleetOptions>();
  CLI::App* fleet = app.add_subcommand(
      "fleet", "Checks or backs up every board of a fleet file; never writes to a board");
  fleet->require_subcommand(1);
  CLI::App* check = fleet->add_subcommand(
      "check",
      "Reads every board and compares it with its expected file: exit 0 all ok, 1 some differ, "
      "2 some unreachable or refused, 3 the fleet file could not be used");
  addFleetFile(*check, *options);
  check->add_flag("--json", options->json, "One JSON object per board, with stable keys");
  CLI::App* backup =
      fleet->add_subcommand("backup", "Reads every board into the board history alone");
  addFleetFile(*backup, *options);
  // What each child of check and backup runs; no one else's business.
  CLI::App* board = fleet->add_subcommand("board", "Reads one board for fleet")->group("");
  addPortOption(*board, options->port);
  return {fleet, [options, check, backup, board] {
            if (check->parsed()) return runFleet(FleetJob::Check, *options);
            if (backup->parsed()) return runFleet(FleetJob::Backup, *options);
            if (board->parsed()) return readOneBoard(options->port);
            return static_cast<int>(ExitUsage);
          }};
}
