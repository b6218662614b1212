// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "port/PortName.h"
#include "port/PortTiming.h"

// What carries a SerialPort's bytes: the local serial device, or a serial server on the network.
// A small abstract interface, not a variant: two fixed objects per port, chosen once per open,
// and each kind of port keeps its code in files of its own.
class PortTransport {
 public:
  // Opens what resolved stands for (a Device or a Network port): 0, or the step that failed
  // with the port's openFailure filled and its diagnostic written.
  virtual int32_t open(const ResolvedPort& resolved) = 0;
  // Only on an open transport.
  virtual void close() = 0;
  // As SerialPort::flushInput, on an open transport.
  virtual int32_t flushInput() = 0;
  // All bytes written; false when the system refused or gave up.
  virtual bool write(const uint8_t* data, uint32_t length) = 0;
  // One attempt to read one byte, waiting waitMs (PortReadTimeout: the port's read time-out).
  virtual ReadOutcome readByte(int32_t waitMs, uint8_t& byte) = 0;
  // The reply to the next write may come late: the command changes the board's state.
  virtual void expectLateReply() {}
  // After a first reply that was no answer of the board's: true, with openFailure filled, when
  // the open failed after all (a busy server that says so and closes).
  virtual bool openFailedLate() { return false; }
  // An open under way, and every later one, gives up at once: the program quits. Any thread.
  virtual void cancel() {}
  virtual void allowOpens() {}

 protected:
  ~PortTransport() = default;
};
