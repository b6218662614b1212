// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "port/PortName.h"
#include "port/PortOpenFailure.h"
#include "port/PortTiming.h"

class PortTransport;
class LocalTransport;
class NetworkTransport;

// Owns the COM port: 4800 baud 8N1, single-byte reads with a time-out, writes, input flush.
// Keeps the link's state that every kind of port shares (the flags, the device tried, why it
// failed); each open resolves the port name once and delegates to the transport of its kind,
// which keeps its own: the local device (one backend file per operating system), or for a name
// (or the $QUORVANE_COMn it stands for) such as "rfc2217://host:port", the network port.
class SerialPort {
 public:
  static constexpr size_t DevicePathCapacity = PortNameCapacity;

  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // 0 = open (also when it was open already); 1 to 5 = the step that failed.
  int32_t open(const char* portName);
  void close();
  bool hasTimedOut() const { return timedOut; }
  // One byte, or 0 with timedOut set when none came within the read time-out.
  uint8_t readByte();
  // Waits at most waitMs for one more byte; true with the byte when one came. Leaves timedOut
  // as it is: a short look behind a line end, not a read the caller judges.
  bool readByteWithin(int32_t waitMs, uint8_t& byte);
  // Drops every byte waiting; 4 or 5 when the time-outs cannot be read or set, else nonzero.
  int32_t flushInput();
  void write(const uint8_t* data, uint32_t length);
  // The reply to the next command may come late: it changes the board's state. A network port
  // then waits up to its ceiling; a serial port keeps its read time-out.
  void expectLateReply();
  // After a first reply that was no answer of the board's: true, with openFailure filled, when
  // the open failed after all (a server that says it is busy and closes).
  bool openFailedLate();
  // Makes an open under way, and every later one, give up at once: the program quits. Safe from
  // any thread; allowOpens lifts it for the next run of jobs.
  void cancel();
  void allowOpens();

  bool timedOut = false;
  bool isOpen = false;
  // The last line ended at a CR whose LF did not come within its wait; it may still arrive.
  bool lineFeedOwed = false;
  // The device the last open tried (the network address as given, "" when the name stood for
  // none), and why it failed; openFailure.cause is None when it succeeded.
  char devicePath[DevicePathCapacity] = {};
  OpenFailure openFailure;

  // The transports of the kinds with state of their own to set: the local device's tree and
  // backend, the network port's announcer and bounds.
  LocalTransport& local();
  const LocalTransport& local() const;
  NetworkTransport& remote();

 private:
  // One transport per kind of port, made from the table of kinds; indexed by PortKind.
  std::unique_ptr<PortTransport> transports[PortKindCount];
  // The transport open (or the last one tried); nullptr before the first open.
  PortTransport* transport = nullptr;
};
