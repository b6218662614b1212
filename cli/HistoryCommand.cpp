// SPDX-License-Identifier: GPL-3.0-or-later
// history: the configurations kept of every board read or written, newest first; its
// subcommands (show, diff, restore, path) each live in a file of their own.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/HistorySupport.h"
#include "cli/Output.h"
#include "diagnostics/TerminalText.h"

namespace {

// Records the list shows unless -n or --all says otherwise.
constexpr int ShownByDefault = 20;

struct ListOptions {
  std::string board;  // only this call sign's records
  int count = ShownByDefault;
  bool all = false;
};

std::string changesText(HistoryView& view, size_t index, const StoredRecord& record, bool utc) {
  if (record.condition == RecordCondition::Damaged) return "damaged: " + record.damage;
  std::string text = datedInFuture(record.name, view.now()) ? "dated in the future; " : "";
  StoredRecord before;
  if (view.recordBefore(index, record, before)) {
    const int count = countDifferences(compareStates(before.state, record.state));
    text += std::to_string(count) + (count == 1 ? " parameter differs" : " parameters differ");
  } else {
    text += "first record of the board";
  }
  if (record.condition == RecordCondition::Partial) text += "; only the written bytes known";
  if (!record.info.unconfirmed.empty()) {
    std::vector<int32_t> addresses;
    for (const UnconfirmedWrite& write : record.info.unconfirmed)
      addresses.push_back(write.address);
    text += "; not confirmed: " + parameterLabels(addresses);
  }
  if (!record.info.seen.empty()) {
    text += "; seen again " + std::to_string(record.info.seen.size()) + "x, last " +
            shownTime(record.info.seen.back().substr(0, 16), utc);
  }
  return text;
}

int listRecords(const ListOptions& options, const HistoryCommon& common) {
  HistoryView view;
  if (!view.open()) return ExitFileFailed;
  const std::string board = options.board.empty() ? "" : boardFolderName(options.board);
  std::vector<size_t> chosen;
  size_t matching = 0;
  for (size_t i = 0; i < view.entries().size(); ++i) {
    if (!board.empty() && !sameBoardName(view.entries()[i].board, board)) continue;
    ++matching;
    if (options.all || static_cast<int>(chosen.size()) < options.count) chosen.push_back(i);
  }
  std::vector<std::string> times;
  size_t timeWidth = 4;
  for (size_t i : chosen) {
    times.push_back(shownTime(view.entries()[i].name.stamp, common.utc));
    timeWidth = std::max(timeWidth, times.back().size());
  }
  const int width = static_cast<int>(timeWidth);
  char line[1024];
  if (!chosen.empty()) {
    std::snprintf(line, sizeof line, "%4s  %-*s  %-9s  %-11s  %-13s  %s", "#", width, "Time",
                  "Board", "Kind", "Version", "Changes");
    printResult(line);
  }
  for (size_t row = 0; row < chosen.size(); ++row) {
    const size_t i = chosen[row];
    StoredRecord record;
    if (!view.read(i, record)) continue;
    std::snprintf(line, sizeof line, "%4zu  %-*s  %-9s  %-11s  %-13s  %s", i + 1, width,
                  times[row].c_str(), terminalName(record.board).c_str(),
                  recordKindName(record.name.kind), terminalText(record.info.version).c_str(),
                  changesText(view, i, record, common.utc).c_str());
    printResult(line);
  }
  if (chosen.empty()) {
    printMessage(
        terminalName("No records in " + view.folder() + (board.empty() ? "" : " of " + board))
            .c_str());
  } else if (chosen.size() < matching) {
    printMessage(("The newest " + std::to_string(chosen.size()) + " of " +
                  std::to_string(matching) + " records (-n N or --all for more)")
                     .c_str());
  }
  return ExitSuccess;
}

}  // namespace

Subcommand setupHistory(CLI::App& app, const Settings& settings) {
  auto options = std::make_shared<ListOptions>();
  auto common = std::make_shared<HistoryCommon>();
  CLI::App* history = app.add_subcommand(
      "history",
      "The configurations kept of every board read or written: list, show, diff, restore");
  history->require_subcommand(0, 1);
  history->fallthrough();
  history->add_option("-b,--board", options->board,
                      "Only the records of this call sign (any case)");
  history->add_option("-n", options->count, "Show the newest N records (default 20)")
      ->check(CLI::PositiveNumber);
  history->add_flag("--all", options->all, "Show every record");
  history->add_flag("--utc", common->utc, "Times in UTC instead of local time");
  const std::vector<Subcommand> subcommands = {
      setupHistoryShow(*history, *common), setupHistoryDiff(*history, settings),
      setupHistoryRestore(*history, settings), setupHistoryPath(*history)};
  return {history, [options, common, subcommands] {
            for (const Subcommand& subcommand : subcommands) {
              if (subcommand.command->parsed()) return subcommand.run();
            }
            return listRecords(*options, *common);
          }};
}
