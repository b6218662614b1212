// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "cli/BoardSession.h"
#include "cli/FileCommands.h"
#include "image/ParameterBlock.h"
#include "worker/JobCode.h"
#include "worker/JobOutcome.h"

// What the subcommands share: where a configuration comes from, the global settings, and the
// steps that several of them take. Each gives an exit code of cli/Output.h where it ends one.

// Where a configuration comes from: a file, or a board on a port.
struct Source {
  std::string file;
  std::string port;  // set for a board
};

struct Settings {
  bool quiet = false;  // no progress bar
};

ProgressBar progressBar(const Settings& settings);

// Whether a job's success is printed as a result, or kept quiet to leave the results to a listing.
enum class OnSuccess { Print, Quiet };

// Prints the words of each outcome, successes as results, failures as messages; true when every
// step ended well.
bool reportJob(const std::vector<JobOutcome>& outcomes, OnSuccess onSuccess = OnSuccess::Print);
// A full Receive into the global image, its bytes in received; false (reported) when it failed.
bool receiveBoard(BoardSession& session, OnSuccess onSuccess, JobOutcome& received);
// The configuration of a file or of a board into block; the exit code of a failure, or success.
int readSource(const Source& source, ParameterBlock& block, const Settings& settings);
// One job on a board, its words printed; for reset and the PTT modes.
int runBoardCommand(const std::string& port, JobCode code);

// How a send goes: to which board, every byte or only those that differ, read back or not.
struct SendChoice {
  std::string port = DefaultPortName;
  bool all = false;     // every byte, without reading the board first
  bool verify = false;  // read every byte back afterwards
};
// Writes the bytes that target holds (heldByFile) to the board as send does with a file, then
// resets it.
int sendImage(const SendChoice& choice, const ParameterBlock& target, const Settings& settings);
