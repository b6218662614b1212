// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "port/SerialPort.h"

// Text lines over the port: a command goes out with CR LF, a reply ends at its first CR or LF.
class LineChannel : public SerialPort {
 public:
  int32_t open(const char* portName) { return SerialPort::open(portName); }
  void close() {
    lineFeedOwed = false;
    SerialPort::close();
  }

  // Flushes pending input, then sends text (at most 98 characters) and CR LF.
  void sendLine(const char* text);
  // Reads one line into buffer (at most capacity - 1 characters and a NUL); the rest of a longer
  // line is read and dropped. 0 = a line came (possibly empty), 1 = no line: a read timed out, or
  // the line did not end within its bounds below; the buffer then holds "" and timedOut is set.
  // An LF that comes first, late behind the CR that ended the line before, is skipped.
  int32_t receiveLine(char* buffer, int32_t capacity);
};

// How long receiveLine waits for the LF that follows a CR: longer than a USB adapter's latency
// timer (16 ms by default), which may pass the CR on at one expiry and the LF at the next.
inline constexpr int32_t LineFeedWaitMs = 25;
// A reply line must end within LineByteLimit bytes and LineTimeLimitMs of its first byte (the
// byte that passes the limit fails it, so a slow line may take one read time-out more). A full
// line of that length takes 208 ms at 4800 baud; the time limit leaves room for a busy machine
// and a USB adapter's latency. A device that never sends a line end (another baud rate, another
// device) fails here instead of holding the worker forever.
inline constexpr int32_t LineByteLimit = 100;
inline constexpr int32_t LineTimeLimitMs = 1000;
