// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetRestore.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli/Console.h"
#include "cli/FleetReport.h"
#include "cli/ImageListing.h"
#include "cli/Output.h"
#include "diagnostics/TerminalText.h"

namespace {

// What restore does with each board, and the summary's group for it.
enum class Step { Ok, Restored, ToRestore, Failed, Unreachable, Refused };

// The step and the text that printRestoreReport puts after a board's name. Its default, Ok with an
// empty note, is what plan returns for a board that already matches its file.
struct Planned {
  Step step = Step::Ok;
  std::string note;
};

// The groups stand in the order of Step's enumerators, because printRestoreReport uses a step's
// value as the index here: Step::ToRestore is 2 and lands in "still differ". A board is still at
// that step in the report when nothing was sent to it, after a dry run or a no, hence a warning
// rather than a critical.
std::vector<SummaryGroup> restoreGroups() {
  return {{"ok", "ok", {}, FleetOk},
          {"restored", "restored", {}, FleetOk},
          {"still differ", "differs", {}, FleetWarning},
          {"failed", "failed", {}, FleetCritical},
          {"unreachable", "unreachable", {}, FleetCritical},
          {"refused", "refused", {}, FleetCritical}};
}

// Indexed by Step as well, so a new step needs its word here and its group above at the same
// position. The longest word has 11 characters, the width the report pads this column to.
constexpr const char* StepWords[] = {"ok",     "restored",    "differs",
                                     "failed", "unreachable", "refused"};

// Decides from the read alone and writes nothing. Only the ToRestore result leads restoreFleet to
// send; the other steps go to the report unchanged.
Planned plan(const FleetBoard& board, const BoardRead& read) {
  const Checked checked = checkBoard(board, read);
  switch (checked.state) {
    case CheckState::Ok:
      return {};
    case CheckState::Unreachable:
      return {Step::Unreachable, read.message};
    case CheckState::Refused:
      return {Step::Refused, read.message};
    case CheckState::Differs:
      break;
  }
  // Another board's file came back: writing would overwrite that board.
  if (!read.foreignCallSign.empty())
    return {Step::Failed,
            "not written: the site gave the configuration of call sign " + read.foreignCallSign};
  // The note names the expected file, so a board that is left unwritten still shows in the report
  // which file it differs from.
  return {Step::ToRestore, board.expect};
}

void showPlan(const FleetBoard& board, const BoardRead& read, std::FILE* out) {
  std::fprintf(out, "%s (%s): writes %s\n", terminalText(board.name).c_str(),
               terminalText(board.port).c_str(), terminalText(board.expect).c_str());
  ParameterBlock expected;
  ParameterBlock found;
  // Both copies run for the length of the vector, not of the block, so neither vector may be
  // longer than ParameterBlock::bytes.
  std::copy(board.expected.begin(), board.expected.end(), expected.bytes);
  std::copy(read.bytes.begin(), read.bytes.end(), found.bytes);
  // found -> expected: what the board holds, then what it will hold.
  printDifferences(listImage(found), listImage(expected), out, Secrets::Hidden, "  ");
}

// One question covers all the boards. Anything but the three accepted answers is a no, so an empty
// line, "Yes" or the end of input writes nothing.
bool askOnce(size_t count) {
  std::fprintf(output.messages, "Write %zu board%s? [y/N] ", count, count == 1 ? "" : "s");
  // The question ends without a newline, so a buffered stream could hold it back while getline
  // waits.
  std::fflush(output.messages);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

// The boards the choice names, in the file's order; false (with fault) for a name not in it.
bool chosen(const std::vector<FleetBoard>& boards, const RestoreChoice& choice,
            std::vector<FleetBoard>& picked, std::string& fault) {
  // All names are checked before any board is picked, so on a fault picked is still as the caller
  // gave it.
  for (const std::string& name : choice.names) {
    if (std::none_of(boards.begin(), boards.end(),
                     [&](const FleetBoard& board) { return board.name == name; })) {
      fault = "no board named " + name + " in the fleet file";
      return false;
    }
  }
  // Walking the boards rather than the names keeps the file's order and picks a board once even if
  // its name was given twice.
  for (const FleetBoard& board : boards) {
    if (choice.names.empty() ||
        std::find(choice.names.begin(), choice.names.end(), board.name) != choice.names.end())
      picked.push_back(board);
  }
  return true;
}

// plans[i] must belong to boards[i]. The first pass sorts the names into groups and measures the
// widest name as it will be printed, after terminalText; the summary and the rows need both.
int printRestoreReport(const std::vector<FleetBoard>& boards, const std::vector<Planned>& plans) {
  std::vector<SummaryGroup> groups = restoreGroups();
  size_t nameWidth = 0;
  for (size_t i = 0; i < boards.size(); ++i) {
    groups[static_cast<size_t>(plans[i].step)].names.push_back(boards[i].name);
    nameWidth = std::max(nameWidth, terminalText(boards[i].name).size());
  }
  // Index 1 is Step::Restored. With A and B restored the text becomes "ok, 2 restored: A, B".
  const std::vector<std::string>& restored = groups[1].names;
  std::string allWell = "ok";
  if (!restored.empty()) {
    allWell += ", " + std::to_string(restored.size()) + " restored:";
    for (size_t i = 0; i < restored.size(); ++i) allWell += (i ? ", " : " ") + restored[i];
  }
  printResult(summaryLine(groups, boards.size(), allWell).c_str());
  for (size_t i = 0; i < boards.size(); ++i) {
    std::string row = terminalText(boards[i].name);
    row.resize(nameWidth, ' ');
    row += "  ";
    row += StepWords[static_cast<int>(plans[i].step)];
    if (!plans[i].note.empty()) {
      // Pads the step's word to 11 characters so the notes line up: with names 6 wide, a note
      // starts after 6 + 2 + 11 + 2 = 21 characters. A row without a note is not padded, which
      // avoids trailing blanks.
      row.resize(nameWidth + 2 + 11, ' ');
      row += "  " + terminalText(plans[i].note);
    }
    printResult(row.c_str());
  }
  std::fflush(output.results);
  return worstOf(groups);
}

// Replaces the planned step with what became of the send, so the report needs no separate list of
// results. It changes no plan but the one it is given.
void send(const FleetBoard& board, double seconds, Planned& planned) {
  const BoardSend sent = sendExpected(board, seconds);
  for (const std::string& warning : sent.warnings)
    printMessage((terminalText(board.name) + ": " + terminalText(warning)).c_str());
  if (sent.sent) {
    planned = {Step::Restored, board.expect + " written and verified"};
  } else {
    // Any outcome other than these two words counts as Failed, so an outcome added later is
    // critical until it gets a case here.
    planned = {sent.outcome == "refused"       ? Step::Refused
               : sent.outcome == "unreachable" ? Step::Unreachable
                                               : Step::Failed,
               sent.message};
  }
}

}  // namespace

// Reads first, then plans, shows, asks and sends, and reports last. An unknown name ends it before
// any board is read.
int restoreFleet(const std::vector<FleetBoard>& boards, const FleetPace& pace,
                 const RestoreChoice& choice) {
  std::vector<FleetBoard> picked;
  std::string fault;
  if (!chosen(boards, choice, picked, fault)) return reportUnusable(fault, false);
  const std::vector<BoardRead> reads = readFleet(picked, pace);
  std::vector<Planned> plans;
  // Holds indices into picked, which are also those of reads and plans. If boards 1 and 3 of four
  // differ, writes is {1, 3} and the job with i = 1 sends picked[3] and updates plans[3].
  std::vector<size_t> writes;
  for (size_t i = 0; i < picked.size(); ++i) {
    plans.push_back(plan(picked[i], reads[i]));
    if (plans.back().step == Step::ToRestore) writes.push_back(i);
  }
  // With nothing to write there is no question, so a run without a terminal needs --yes only when
  // a board would be written.
  const bool asking = !choice.yes && !choice.dryRun && !writes.empty();
  if (asking && !standardInputIsTerminal())
    return reportUnusable("fleet restore would write " + std::to_string(writes.size()) +
                              " boards: without a terminal to ask on, give --yes",
                          false);
  // In a dry run the plan is itself the result; otherwise it goes to the same stream as the
  // question it leads up to.
  std::FILE* shown = choice.dryRun ? output.results : output.messages;
  for (size_t i : writes) showPlan(picked[i], reads[i], shown);
  // A no skips the sends but not the report, where the boards then count as still differing.
  if (!choice.dryRun && (!asking || askOnce(writes.size()))) {
    forEachAtOnce(writes.size(), pace.jobs,
                  [&](size_t i) { send(picked[writes[i]], pace.seconds, plans[writes[i]]); });
  }
  return printRestoreReport(picked, plans);
}
