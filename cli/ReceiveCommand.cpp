// SPDX-License-Identifier: GPL-3.0-or-later
// receive: reads the whole board into a .eep file.
#include <memory>

#include "cli/CliHistory.h"
#include "cli/OutcomeLine.h"
#include "cli/Output.h"
#include "cli/StandardStreams.h"
#include "cli/Subcommand.h"

namespace {

struct ReceiveOptions {
  std::string port = DefaultPortName;
  std::string file;
  bool outcomeLine = false;
};

int receiveToFile(const std::string& port, const std::string& file, const Settings& settings) {
  JobOutcome received;
  // On standard output the file is the result: no success line beside it.
  const bool toOutput = file == StandardStreamName;
  {
    BoardSession session(port, progressBar(settings));
    if (!receiveBoard(session, toOutput ? OnSuccess::Quiet : OnSuccess::Print, received))
      return ExitBoardFailed;
  }  // the session's end waits for its record
  if (notingOutcomes()) noteRecord(recordHolding(received.bytes));
  if (toOutput) return writeBlockToOutput(eepromImage.block) ? ExitSuccess : ExitFileFailed;
  return saveImage(file, eepromImage.block) ? ExitSuccess : ExitFileFailed;
}

int runReceive(const ReceiveOptions& options, const Settings& settings) {
  if (options.outcomeLine) noteOutcomes();
  const int code = receiveToFile(options.port, options.file, settings);
  if (code == ExitFileFailed) noteFailure("failed", "the file could not be written");
  printOutcomeLine();
  return code;
}

}  // namespace

Subcommand setupReceive(CLI::App& app, const Settings& settings) {
  auto options = std::make_shared<ReceiveOptions>();
  CLI::App* receive = app.add_subcommand("receive", "Reads the whole board into a .eep file");
  addPortOption(*receive, options->port);
  receive->add_option("-o,--output", options->file, ".eep file to write; - for standard output")
      ->required();
  addOutcomeLineFlag(*receive, options->outcomeLine);
  return {receive, [options, &settings] { return runReceive(*options, settings); }};
}
