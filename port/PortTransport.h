// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "port/PortName.h"
#include "port/PortOpenFailure.h"
#include "port/PortTiming.h"

// Drops what waits on the port, read by read as the port reads, until a read times out (within
// the flush's bounds). A transport's flush calls it while its short read time-out holds.
class PortDrain {
 public:
  virtual void drain() = 0;

 protected:
  ~PortDrain() = default;
};

// What carries a SerialPort's bytes: the local serial device, a serial server on the network, or
// any later kind. Each kind keeps its own state and its code in files of its own; the port makes
// one of each from its table of kinds and picks one per open.
class PortTransport {
 public:
  virtual ~PortTransport() = default;

  // Opens what resolved stands for: 0, or the step that failed with failure filled and its
  // diagnostic written.
  virtual int32_t open(const ResolvedPort& resolved, OpenFailure& failure) = 0;
  // Only on an open transport.
  virtual void close() = 0;
  // As SerialPort::flushInput, on an open transport.
  virtual int32_t flushInput(PortDrain& drain) = 0;
  // All bytes written; false when the system refused or gave up.
  virtual bool write(const uint8_t* data, uint32_t length) = 0;
  // One attempt to read one byte, waiting waitMs (PortReadTimeout: the port's read time-out).
  virtual ReadOutcome readByte(int32_t waitMs, uint8_t& byte) = 0;
  // The reply to the next write may come late: the command changes the board's state.
  virtual void expectLateReply() {}
  // After a first reply that was no answer of the board's: true, with failure filled, when the
  // open failed after all (a busy server that says so and closes, or closed before replying).
  virtual bool openFailedLate(OpenFailure& failure) {
    (void)failure;
    return false;
  }
  // An open under way, and every later one, gives up at once: the program quits. Any thread.
  virtual void cancel() {}
  virtual void allowOpens() {}
};
