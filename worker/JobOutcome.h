// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "image/EepromImage.h"
#include "port/PortOpenFailure.h"
#include "port/SerialPort.h"
#include "worker/JobCode.h"
#include "worker/SelectedPort.h"

// Why a job did not end well.
enum class JobFailure : int32_t {
  None = 0,            // it succeeded
  PortOpen,            // the port did not open: openFailure tells why
  NoVersionReply,      // the version query got no reply
  UnsupportedVersion,  // versionReply holds the reply that was refused
  TransferFailed,      // failedAddress is the first byte whose exchange failed
  PttNotOff,           // a test was refused: the last PTT command was not Off
  CommandFailed,       // the controller did not confirm the command
};

// What a job did, as values: the front ends print from it, the history keeps from it.
struct JobOutcome {
  JobCode code = JobCode::None;
  JobFailure failure = JobFailure::None;
  bool succeeded() const { return failure == JobFailure::None; }

  // The port as selected for the job ("COM1", a device path or a network address).
  char portName[SelectedPort::Capacity] = {};
  // For PortOpen: the cause, and the device the name stood for ("" when none).
  OpenFailure openFailure;
  char devicePath[SerialPort::DevicePathCapacity] = {};
  // For TransferFailed: the first address whose exchange failed; -1 otherwise.
  int32_t failedAddress = -1;
  // The version reply of this job's check ("" when none came).
  char versionReply[20] = {};

  // Transfers. A Receive that succeeded: the 52 bytes read, and completed. A send that got past
  // the version check: the image's bytes as the send wrote them, with written[a] = 1 for each
  // address whose write the controller confirmed; completed is true when every byte the send had
  // to write was confirmed.
  uint8_t bytes[ImageSize] = {};
  uint8_t written[ImageSize] = {};
  bool completed = false;
};

// Hears of jobs on the worker's thread (register with JobWorker::addObserver). It must return
// quickly and never wait for the window's thread: the worker, and with it the quit, waits for it.
class JobObserver {
 public:
  // Before each byte's exchange of a transfer.
  virtual void transferProgress(JobCode code, int32_t address, TransferDirection direction) {
    (void)code;
    (void)address;
    (void)direction;
  }
  // Once per job that ran (ignored codes and Quit run none), after its StatusLine text.
  virtual void jobEnded(const JobOutcome& outcome) { (void)outcome; }

 protected:
  ~JobObserver() = default;
};
