// The jobs the worker runs: the three transfers and the seven plain commands.
#include <cstdio>

#include "device/SupportedVersions.h"
#include "image/EepromImage.h"
#include "image/ImageLock.h"
#include "worker/JobWorker.h"
#include "worker/OpenFailureText.h"

namespace {

using LinkCommand = CommandResult (ControllerLink::*)();

struct CommandJob {
  JobCode code;
  LinkCommand command;
  bool needsPttOff;
  const char* refusal;
  const char* success;
  const char* failure;
  bool setsPtt;
  PttState pttAfter;
};

constexpr CommandJob commandJobs[] = {
    {JobCode::TestRogerBeep, &ControllerLink::testRogerBeep, true,
     "TESTRB-Command failed: PTT is NOT OFF", "RogerBeep-Test executed", "TESTRB-Command failed",
     false, PttState::Unset},
    {JobCode::TestCall, &ControllerLink::testCall, true, "TESTCALL-Command failed: PTT is NOT OFF",
     "Call-Test executed", "TESTCALL-Command failed", false, PttState::Unset},
    {JobCode::TestCw, &ControllerLink::testCw, true, "TESTCW-Command failed: PTT is NOT OFF",
     "CW-Test executed", "TESTCW-Command failed", false, PttState::Unset},
    {JobCode::Reset, &ControllerLink::resetController, false, nullptr, "Reset executed",
     "Reset-Command failed", false, PttState::Unset},
    {JobCode::PttAuto, &ControllerLink::setPttAuto, false, nullptr, "PTT is now in automatic mode",
     "PTTAUTO-Command failed", true, PttState::NotOff},
    {JobCode::PttOn, &ControllerLink::setPttOn, false, nullptr, "PTT is now ON",
     "PTTON-Command failed", true, PttState::NotOff},
    {JobCode::PttOff, &ControllerLink::setPttOff, false, nullptr, "PTT is now OFF",
     "PTTOFF-Command failed", true, PttState::Off},
};

const CommandJob* findCommandJob(JobCode code) {
  for (const CommandJob& job : commandJobs) {
    if (job.code == code) return &job;
  }
  return nullptr;
}

bool isTransfer(JobCode code) {
  return code == JobCode::Receive || code == JobCode::SendAll || code == JobCode::SendChanged;
}

}  // namespace

void JobWorker::runJob(JobCode code) {
  const bool transfer = isTransfer(code);
  if (!transfer && findCommandJob(code) == nullptr) return;  // not a job: ignored
  // The window's file commands only try this lock, so they refuse while a job runs.
  std::lock_guard lock(imageLock);
  if (transfer) {
    runTransfer(code);
  } else {
    runCommand(code);
  }
}

void JobWorker::showStatus(const char* text) {
  window->setItemText(StatusLineId, text);
}

void JobWorker::showFailure(const char* format, int32_t address) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(address));
  showStatus(text);
}

bool openAndCheckVersion(const char* portName, char (&reply)[20], WindowSeam& window,
                         bool transfer) {
  if (eepromImage.open(portName) != 0) {
    // Without it the StatusLine would keep the last job's text, perhaps a success.
    char text[640];
    describeOpenFailure(portName, eepromImage, text);
    window.setItemText(StatusLineId, text);
    return false;
  }
  if (eepromImage.queryVersion(reply) != VersionResult::VersionReply) {
    if (transfer) {
      window.setItemText(StatusLineId, "Error getting Version-ID from AVR! Is the AVR connected?");
      eepromImage.close();
    }
    return false;
  }
  if (acceptVersion(reply, window) == 0) {
    reportUnsupportedVersion(reply, window);
    if (transfer) eepromImage.close();
    return false;
  }
  return true;
}

bool JobWorker::openAndCheckVersion(bool transfer) {
  char portName[SelectedPort::Capacity];
  selectedPort->get(portName);
  return ::openAndCheckVersion(portName, versionReply, *window, transfer);
}

void JobWorker::runTransfer(JobCode code) {
  if (!openAndCheckVersion(true)) return;
  if (code == JobCode::Receive) {
    receive();
  } else {
    send(code);
  }
  eepromImage.close();
}

void JobWorker::receive() {
  const TransferResult result = eepromImage.readAll();
  if (!result.succeeded) {
    // The image is as it was, so the form keeps what it shows.
    showFailure("Receiving from AVR failed at Byte 0x%X!", result.failedAddress);
    return;
  }
  window->imageToForm(versionReply);
  showStatus("Receiving from AVR successful!");
}

void JobWorker::send(JobCode code) {
  window->formToImage();
  const TransferResult result =
      code == JobCode::SendAll ? eepromImage.writeAll() : eepromImage.writeChanged();
  if (!result.succeeded) {
    // No reset: the controller would restart on a half-written block.
    showFailure("Sending to AVR failed at Byte 0x%X!", result.failedAddress);
    return;
  }
  showStatus("Sending to AVR successful!");
  // The controller takes the new block only after a reset; a pending Quit stays in place.
  submit(JobCode::Reset);
}

void JobWorker::runCommand(JobCode code) {
  const CommandJob& job = *findCommandJob(code);
  if (!openAndCheckVersion(false)) return;
  if (job.needsPttOff && ptt.load() != PttState::Off) {
    showStatus(job.refusal);
    return;
  }
  if ((eepromImage.*job.command)() != CommandResult::Ok) {
    showStatus(job.failure);
    return;
  }
  if (job.setsPtt) ptt.store(job.pttAfter);
  showStatus(job.success);
}
