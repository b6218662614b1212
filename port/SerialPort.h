// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

class NetworkPort;

// Owns the COM port: 4800 baud 8N1, single-byte reads with a time-out, writes, input flush.
// Holds all the state of the device link; the classes above it add none. One backend file per
// operating system implements it, each with its own state behind Backend. A port name (or the
// $QUORVANE_COMn it stands for) such as "rfc2217://host:port" opens the NetworkPort instead.
class SerialPort {
 public:
  static constexpr int DevicePathCapacity = 256;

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

  bool timedOut = false;
  bool isOpen = false;
  // The last line ended at a CR whose LF did not come within its wait; it may still arrive.
  bool lineFeedOwed = false;
  // The device the last open that reached the system tried ("" when the name stood for none), and
  // why it failed: errno, or GetLastError on Windows, or for a network address its
  // NetworkFailure; 0 when it succeeded.
  char devicePath[DevicePathCapacity] = {};
  uint32_t openError = 0;
  // Hears what a network open tells the user while it runs ("Connecting to HOST:PORT ...", the
  // plain-text warning); the window shows it on the StatusLine. None: told nobody.
  void (*announce)(SerialPort& port, const char* text) = nullptr;

  // The system's side of the port (its handle, and what the system does not keep for us),
  // defined by each backend in its own file; tests of a backend reach it through its header.
  struct Backend;
  Backend& backend() { return *local; }
  const Backend& backend() const { return *local; }
  // The open port is (or the last open tried) the network port.
  bool isRemote() const { return remoteOpen; }
  NetworkPort& network() { return *remote; }
  const NetworkPort& network() const { return *remote; }

 private:
  struct BackendDeleter {
    void operator()(Backend* backend) const;
  };
  std::unique_ptr<Backend, BackendDeleter> local;
  std::unique_ptr<NetworkPort> remote;
  bool remoteOpen = false;
};

// Failed reads in a row after which readByte gives up and reports a time-out.
inline constexpr int ReadAttemptLimit = 3;

// Bounds of the waits that a busy or blocked line could otherwise make endless. A flush ends
// after FlushTimeLimitMs or FlushByteLimit bytes (a device that never pauses); a write gives up
// WriteSlackMs after the time its bytes take on the wire (output held back by flow control).
inline constexpr int32_t FlushTimeLimitMs = 250;
inline constexpr int32_t FlushByteLimit = 4096;
inline constexpr int32_t WriteSlackMs = 250;
// Milliseconds that count bytes take at 4800 baud, 10 bits each, rounded up.
constexpr int32_t wireTimeMs(uint32_t count) {
  return static_cast<int32_t>((count * 10u * 1000u + 4799u) / 4800u);
}
