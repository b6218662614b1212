#pragma once

#include <cstdint>

#include "device/SerialPort.h"

// Text lines over the port: a command goes out with CR LF, a reply ends at its first CR or LF.
class LineChannel : public SerialPort {
 public:
  int32_t open(const char* portName) { return SerialPort::open(portName); }
  void close() { SerialPort::close(); }

  // Flushes pending input, then sends text (at most 98 characters) and CR LF.
  void sendLine(const char* text);
  // Reads one line into buffer (at most capacity - 1 characters and a NUL).
  // 0 = a line came (possibly empty), 1 = a read timed out and the buffer holds "".
  int32_t receiveLine(char* buffer, int32_t capacity);
};

// How long receiveLine waits for the LF that follows a CR.
inline constexpr int32_t LineFeedWaitMs = 10;
