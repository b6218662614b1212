// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "cli/FleetFile.h"
#include "cli/FleetRead.h"
#include "image/ParameterBlock.h"

// The exit codes of fleet, as monitoring plugins give theirs: OK, WARNING, CRITICAL, UNKNOWN.
enum FleetExit : int { FleetOk = 0, FleetWarning = 1, FleetCritical = 2, FleetUnknown = 3 };

// What a fleet check found of one board.
enum class CheckState { Ok, Differs, Unreachable, Refused };
const char* checkStateName(CheckState state);

struct Checked {
  CheckState state = CheckState::Unreachable;
  int differing = 0;  // parameters that differ from the expected file
};
Checked checkBoard(const FleetBoard& board, const BoardRead& read);

// How a fleet command reports.
struct FleetOutput {
  bool json = false;
  bool quiet = false;      // no line per board on standard error as boards finish
  std::string prometheus;  // a node exporter textfile to write; "" for none
};

// The line on standard error for each board as it is done (none when quiet).
BoardDone checkProgress(const std::vector<FleetBoard>& boards, bool quiet);

// fleet check: the summary line in the monitoring plugins' form, then one line per board (name,
// port, state, version, time), under a board that differs the parameters that do (a secret
// only as "changed"), under one not read why. With json one object per board instead. The exit
// code: critical when a board was unreachable or refused, else warning when one differs.
int reportCheck(const std::vector<FleetBoard>& boards, const std::vector<BoardRead>& reads,
                const FleetOutput& how);
// fleet backup: the summary, then one line per board with the record that holds its read, or
// why it has none. Critical when a board was unreachable or refused, else warning when a read
// was not kept.
int reportBackup(const std::vector<FleetBoard>& boards, const std::vector<BoardRead>& reads);
// A fleet command that could not run (its file, its options): the fault, as text on standard
// error or with json as one object on standard output. Unknown.
int reportUnusable(const std::string& fault, bool json);

// The first line: "QUORVANE WARNING - 1 of 4 boards differ: DB0VAL | ok=3 differs=1 ...".
// groups are the counted words with their boards' names, worst first; perfdata all counts.
struct SummaryGroup {
  std::string word;  // "differ", "unreachable"
  std::string key;   // its perfdata label
  std::vector<std::string> names;
  FleetExit severity = FleetOk;
};
std::string summaryLine(const std::vector<SummaryGroup>& groups, size_t boards,
                        const std::string& allWell);
FleetExit worstOf(const std::vector<SummaryGroup>& groups);
