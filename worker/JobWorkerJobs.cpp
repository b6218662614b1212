// SPDX-License-Identifier: GPL-3.0-or-later
// The jobs the worker runs: the three transfers and the seven plain commands. Each fills a
// JobOutcome; endJob shows its words and tells the observers.
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "image/EepromImage.h"
#include "image/ImageLock.h"
#include "link/SupportedVersions.h"
#include "port/PortTiming.h"
#include "worker/JobWorker.h"
#include "worker/OutcomeText.h"

namespace {

using LinkCommand = CommandResult (ControllerLink::*)();

enum class Needs { Nothing, PttOff };

struct CommandJob {
  JobCode code;
  LinkCommand command;
  Needs needs;
  std::optional<PttState> pttAfter;  // what a success makes of the PTT state; none: unchanged
};

constexpr CommandJob commandJobs[] = {
    {JobCode::TestRogerBeep, &ControllerLink::testRogerBeep, Needs::PttOff, std::nullopt},
    {JobCode::TestCall, &ControllerLink::testCall, Needs::PttOff, std::nullopt},
    {JobCode::TestCw, &ControllerLink::testCw, Needs::PttOff, std::nullopt},
    {JobCode::Reset, &ControllerLink::resetController, Needs::Nothing, std::nullopt},
    {JobCode::PttAuto, &ControllerLink::setPttAuto, Needs::Nothing, PttState::NotOff},
    {JobCode::PttOn, &ControllerLink::setPttOn, Needs::Nothing, PttState::NotOff},
    {JobCode::PttOff, &ControllerLink::setPttOff, Needs::Nothing, PttState::Off},
};

const CommandJob* findCommandJob(JobCode code) {
  for (const CommandJob& job : commandJobs) {
    if (job.code == code) return &job;
  }
  return nullptr;
}

}  // namespace

void JobWorker::runJob(JobCode code) {
  const bool transfer = isTransfer(code);
  if (!transfer && findCommandJob(code) == nullptr) return;  // not a job: ignored
  JobOutcome outcome;
  outcome.code = code;
  selectedPort->get(outcome.portName);
  {
    // The window's file commands only try this lock, so they refuse while a job runs.
    std::lock_guard lock(imageLock);
    runningCode = code;
    if (transfer) {
      runTransfer(outcome);
    } else {
      runCommand(outcome);
    }
    runningCode = JobCode::None;
    endJob(outcome);
  }
}

void JobWorker::endJob(const JobOutcome& outcome) {
  char text[OutcomeTextCapacity];
  if (describeOutcome(outcome, text)) window->setItemText(StatusLineId, text);
  std::lock_guard lock(observerLock);
  for (JobObserver* observer : observers) observer->jobEnded(outcome);
}

void JobWorker::beforeByte(int32_t address, TransferDirection direction) {
  std::lock_guard lock(observerLock);
  for (JobObserver* observer : observers)
    observer->transferProgress(runningCode, address, direction);
}

namespace {

bool failOpen(JobOutcome& outcome) {
  outcome.failure = JobFailure::PortOpen;
  outcome.openFailure = eepromImage.openFailure;
  std::memcpy(outcome.devicePath, eepromImage.devicePath, sizeof outcome.devicePath);
  return false;
}

// Opens the port and asks the version: false when the open failed. A server that answered for
// the board that it is busy, and closed, failed the open: it is tried again for a while.
bool openAndQuery(JobOutcome& outcome, VersionResult& result) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point retryEnd = Clock::now() + std::chrono::milliseconds(NetworkRetryWindowMs);
  for (;;) {
    if (eepromImage.open(outcome.portName) != 0) return failOpen(outcome);
    result = eepromImage.queryVersion(outcome.versionReply);
    if (result == VersionResult::VersionReply || !eepromImage.openFailedLate()) return true;
    eepromImage.close();
    if (Clock::now() >= retryEnd) return failOpen(outcome);
    std::this_thread::sleep_for(std::chrono::milliseconds(NetworkRetryPauseMs));
  }
}

}  // namespace

bool openAndCheckVersion(JobOutcome& outcome, WindowSeam& window, JobKind kind) {
  const bool transfer = kind == JobKind::Transfer;
  VersionResult result = VersionResult::NoReply;
  if (!openAndQuery(outcome, result)) return false;
  if (result != VersionResult::VersionReply) {
    outcome.failure = JobFailure::NoVersionReply;
    if (transfer) eepromImage.close();
    return false;
  }
  if (acceptVersion(outcome.versionReply, window) == 0) {
    outcome.failure = JobFailure::UnsupportedVersion;
    if (transfer) eepromImage.close();
    return false;
  }
  return true;
}

bool JobWorker::openAndCheckVersion(JobOutcome& outcome, JobKind kind) {
  const bool checked = ::openAndCheckVersion(outcome, *window, kind);
  // The last reply stays until a query replaces it, accepted or not.
  if (outcome.failure != JobFailure::PortOpen)
    std::memcpy(versionReply, outcome.versionReply, sizeof versionReply);
  return checked;
}

void JobWorker::runTransfer(JobOutcome& outcome) {
  if (!openAndCheckVersion(outcome, JobKind::Transfer)) return;
  if (outcome.code == JobCode::Receive) {
    receive(outcome);
  } else {
    send(outcome);
  }
  eepromImage.close();
}

void JobWorker::receive(JobOutcome& outcome) {
  const TransferResult result = eepromImage.readAll(this);
  if (!result.succeeded) {
    // The image is as it was, so the form keeps what it shows.
    outcome.failure = JobFailure::TransferFailed;
    outcome.failedAddress = result.failedAddress;
    return;
  }
  std::memcpy(outcome.bytes, eepromImage.bytes, sizeof outcome.bytes);
  outcome.completed = true;
  window->imageToForm(versionReply);
}

void JobWorker::send(JobOutcome& outcome) {
  window->formToImage();
  std::memcpy(outcome.bytes, eepromImage.bytes, sizeof outcome.bytes);
  const bool all = outcome.code == JobCode::SendAll;
  // A Send (Update) writes the flagged bytes and lowers a flag only on a confirmed write.
  uint8_t due[ImageSize];
  std::memcpy(due, eepromImage.changed, sizeof due);
  const TransferResult result = all ? eepromImage.writeAll(this) : eepromImage.writeChanged(this);
  for (int32_t address = 0; address < ImageSize; ++address) {
    const bool confirmed = all ? result.succeeded || address < result.failedAddress
                               : due[address] != 0 && eepromImage.changed[address] == 0;
    outcome.written[address] = confirmed ? 1 : 0;
  }
  if (!result.succeeded) {
    // No reset: the controller would restart on a half-written block.
    outcome.failure = JobFailure::TransferFailed;
    outcome.failedAddress = result.failedAddress;
    return;
  }
  outcome.completed = true;
  // The controller takes the new block only after a reset; a pending Quit stays in place.
  submit(JobCode::Reset);
}

void JobWorker::runCommand(JobOutcome& outcome) {
  const CommandJob& job = *findCommandJob(outcome.code);
  if (!openAndCheckVersion(outcome, JobKind::Command)) return;
  if (job.needs == Needs::PttOff && ptt.load() != PttState::Off) {
    outcome.failure = JobFailure::PttNotOff;
    return;
  }
  if ((eepromImage.*job.command)() != CommandResult::Ok) {
    outcome.failure = JobFailure::CommandFailed;
    return;
  }
  if (job.pttAfter) ptt.store(*job.pttAfter);
}
