// SPDX-License-Identifier: GPL-3.0-or-later
// history diff: what a record's send changed, or how it differs from another record, a board or
// a file.
#include <algorithm>
#include <memory>
#include <string>

#include "cli/HistorySupport.h"
#include "cli/Output.h"

namespace {

struct DiffOptions {
  std::string ref;
  std::string second;  // a record's number or file name, or a .eep file
  std::string port;    // a board
};

void wholeState(const ParameterBlock& block, BoardState& state) {
  std::copy(block.bytes, block.bytes + ImageSize, state.bytes);
  std::fill(state.known, state.known + ImageSize, 1);
}

// What diff compares the record with: the board on --port, another record, a .eep file.
int readOther(const DiffOptions& options, HistoryView& view, const Settings& settings,
              BoardState& other) {
  ParameterBlock image;
  if (!options.port.empty()) {
    if (int failed = readSource({"", options.port}, image, settings); failed != ExitSuccess) {
      return failed;
    }
    wholeState(image, other);
    return ExitSuccess;
  }
  StoredRecord second;
  if (isRecordNumber(options.second) || view.find(options.second, second, nullptr, false)) {
    if (isRecordNumber(options.second) && !view.find(options.second, second)) {
      return ExitFileFailed;
    }
    if (refuseDamaged(second, options.second)) return ExitFileFailed;
    other = second.state;
    return ExitSuccess;
  }
  if (!loadImage(options.second, image)) return ExitFileFailed;
  wholeState(image, other);
  return ExitSuccess;
}

int diffRecord(const DiffOptions& options, const Settings& settings) {
  HistoryView view;
  StoredRecord first;
  size_t index = 0;
  if (!view.open() || !view.find(options.ref, first, &index)) return ExitFileFailed;
  if (refuseDamaged(first, options.ref)) return ExitFileFailed;
  Compared compared;
  if (options.second.empty() && options.port.empty()) {
    // Against the record before it, the record is the later state: what changed then.
    StoredRecord before;
    if (!view.recordBefore(index, first, before)) {
      printMessage("The record is its board's first: give another record, --port P or a file");
      return ExitUsage;
    }
    compared = compareStates(before.state, first.state);
  } else {
    BoardState other;
    if (int failed = readOther(options, view, settings, other); failed != ExitSuccess) {
      return failed;
    }
    compared = compareStates(first.state, other);
  }
  const int differences = printDifferences(compared.from, compared.to, output.results);
  return differences == 0 ? ExitSuccess : ExitBoardFailed;
}

}  // namespace

Subcommand setupHistoryDiff(CLI::App& history, const Settings& settings) {
  auto options = std::make_shared<DiffOptions>();
  CLI::App* diff = history.add_subcommand(
      "diff", "Differences of a record from the one before it, another record, a board or a file");
  diff->add_option("ref", options->ref, RecordRefHelp)->required();
  CLI::Option* second =
      diff->add_option("other", options->second, "Another record's number, or a .eep file");
  diff->add_option("-p,--port", options->port, std::string("A board to compare with: ") + PortHelp)
      ->check(portNameCheck())
      ->excludes(second);
  return {diff, [options, &settings] { return diffRecord(*options, settings); }};
}
