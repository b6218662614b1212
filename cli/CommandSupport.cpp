// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandSupport.h"

#include <cstring>

#include "cli/OutcomeLine.h"
#include "cli/Output.h"
#include "worker/OutcomeText.h"

ProgressBar progressBar(const Settings& settings) {
  return settings.quiet ? ProgressBar::Hidden : ProgressBar::Shown;
}

bool reportJob(const std::vector<JobOutcome>& outcomes, OnSuccess onSuccess) {
  if (outcomes.empty()) {
    printMessage("No job could run: the worker thread did not start");
    noteFailure("unreachable", "No job could run: the worker thread did not start");
    return false;
  }
  for (const JobOutcome& outcome : outcomes) {
    noteOutcome(outcome);
    char text[OutcomeTextCapacity];
    describeOutcome(outcome, text, BoardText::Escaped);
    if (!outcome.succeeded()) {
      printMessage(text);
      return false;
    }
    if (onSuccess == OnSuccess::Print) printResult(text);
  }
  return true;
}

bool receiveBoard(BoardSession& session, OnSuccess onSuccess, JobOutcome& received) {
  const std::vector<JobOutcome> outcomes = session.run(JobCode::Receive);
  if (!outcomes.empty()) received = outcomes[0];
  return reportJob(outcomes, onSuccess);
}

int readSource(const Source& source, ParameterBlock& image, const Settings& settings) {
  if (source.port.empty()) return loadImage(source.file, image) ? ExitSuccess : ExitFileFailed;
  BoardSession session(source.port, progressBar(settings));
  JobOutcome received;
  if (!receiveBoard(session, OnSuccess::Quiet, received)) return ExitBoardFailed;
  std::memcpy(image.bytes, received.bytes, sizeof image.bytes);
  return ExitSuccess;
}

int runBoardCommand(const std::string& port, JobCode code) {
  BoardSession session(port, ProgressBar::Hidden);
  return reportJob(session.run(code)) ? ExitSuccess : ExitBoardFailed;
}
