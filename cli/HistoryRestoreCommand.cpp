// SPDX-License-Identifier: GPL-3.0-or-later
// history restore: sends a record to the board as send sends a file, then resets it.
#include <memory>
#include <string>

#include "cli/HistorySupport.h"
#include "cli/Output.h"

namespace {

struct RestoreOptions {
  std::string ref;
  SendChoice choice;
};

int restoreRecord(const RestoreOptions& options, const Settings& settings) {
  StoredRecord record;
  {
    HistoryView view;
    if (!view.open() || !view.find(options.ref, record)) return ExitFileFailed;
  }
  if (refuseDamaged(record, options.ref)) return ExitFileFailed;
  // Only what the record knows is sent, as for a file that holds only those bytes.
  ParameterBlock target;
  recordToImage(record.state, target);
  return sendImage(options.choice, target, settings);
}

}  // namespace

Subcommand setupHistoryRestore(CLI::App& history, const Settings& settings) {
  auto options = std::make_shared<RestoreOptions>();
  CLI::App* restore = history.add_subcommand(
      "restore", "Sends a record to the board, as send sends a file, then resets it");
  restore->add_option("ref", options->ref, RecordRefHelp)->required();
  restore->add_option("-p,--port", options->choice.port, PortHelp)
      ->check(portNameCheck())
      ->required();
  restore->add_flag("--all", options->choice.all,
                    "Write every byte the record knows, without reading the board first");
  restore->add_flag("--verify", options->choice.verify,
                    "Read every byte back after writing; fail on a difference");
  return {restore, [options, &settings] { return restoreRecord(*options, settings); }};
}
