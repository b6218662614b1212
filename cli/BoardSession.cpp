// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BoardSession.h"

#include "cli/CliHistory.h"

BoardSession::BoardSession(const std::string& portName, ProgressBar bar)
    : history(cliHistory().observer()), progress(bar) {
  wiring.port().set(portName.c_str());
  wiring.worker().addObserver(*this);
  wiring.start();
  // A worker whose thread never started runs no job: the wait must not hang on it.
  wiring.worker().setEndListener([this] {
    std::lock_guard lock(mutex);
    workerEnded = true;
    changed.notify_all();
  });
}

BoardSession::~BoardSession() {
  // Before the members the worker's calls reach go away.
  wiring.stop();
  // The records of this session are on disk before the command ends.
  finishCliHistory();
}

void BoardSession::nextReceiveIsBeforeSend() {
  if (history != nullptr) history->nextReceiveIsBeforeSend();
}

std::vector<JobOutcome> BoardSession::run(JobCode code) {
  wiring.worker().submit(code);
  std::vector<JobOutcome> outcomes;
  if (!nextOutcome(outcomes)) return outcomes;
  // A successful send queued the controller's reset; it belongs to the same command.
  if (isSend(code) && outcomes[0].succeeded()) nextOutcome(outcomes);
  return outcomes;
}

bool BoardSession::nextOutcome(std::vector<JobOutcome>& into) {
  std::unique_lock lock(mutex);
  changed.wait(lock, [this] { return !ended.empty() || workerEnded; });
  if (ended.empty()) return false;
  into.push_back(ended.front());
  ended.erase(ended.begin());
  return true;
}

JobOutcome BoardSession::checkVersion() {
  JobOutcome outcome;
  wiring.port().get(outcome.portName);
  if (openAndCheckVersion(outcome, *this, JobKind::Transfer)) eepromImage.close();
  return outcome;
}

void BoardSession::jobEnded(const JobOutcome& outcome) {
  if (history != nullptr) history->jobEnded(outcome);
  std::lock_guard lock(mutex);
  progress.end();
  ended.push_back(outcome);
  changed.notify_all();
}

void BoardSession::transferProgress(JobCode code, int32_t address, TransferDirection direction) {
  std::lock_guard lock(mutex);
  if (direction == TransferDirection::Reading || code != JobCode::SendChanged) {
    if (address == 0) progress.begin(ImageSize);
    progress.update(address);
    return;
  }
  // A Send (Update) passes every address but writes only the flagged ones.
  int32_t done = 0;
  for (int32_t i = 0; i < address && i < ImageSize; ++i) done += flagged[i];
  if (address == 0) progress.begin(flaggedTotal);
  progress.update(done);
}

void BoardSession::formToImage() {
  // The file's bytes through the image's setters: flags rise exactly where the board differs.
  if (sendSource != nullptr) {
    for (int32_t i = 0; i < ImageSize; ++i) {
      if (sendSource->heldByFile[i] == 0) continue;
      eepromImage.setU8(i, sendSource->bytes[i]);
      if (sendEveryHeld) eepromImage.changed[i] = 1;
    }
  }
  std::lock_guard lock(mutex);
  flaggedTotal = 0;
  for (int32_t i = 0; i < ImageSize; ++i) {
    flagged[i] = eepromImage.changed[i] != 0 ? 1 : 0;
    flaggedTotal += flagged[i];
  }
}
