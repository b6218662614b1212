// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LineChannel.h"

#include <chrono>
#include <cstring>

namespace {

constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t LineFeed = 10;
constexpr int32_t LineBufferSize = 100;
constexpr int32_t LongestCommand = LineBufferSize - 2;  // CR and LF must fit behind the text

}  // namespace

void LineChannel::sendLine(const char* text) {
  // A longer text is cut rather than written past the buffer; commands are at most 7 long.
  const uint32_t length = static_cast<uint32_t>(strnlen(text, LongestCommand));
  uint8_t line[LineBufferSize] = {};
  std::memcpy(line, text, length);
  line[length] = CarriageReturn;
  line[length + 1] = LineFeed;
  flushInput();
  write(line, length + 2);
}

namespace {

int32_t failLine(SerialPort& port, char* buffer, int32_t capacity) {
  if (capacity > 0) buffer[0] = '\0';
  port.timedOut = true;
  return 1;
}

}  // namespace

int32_t LineChannel::receiveLine(char* buffer, int32_t capacity) {
  using Clock = std::chrono::steady_clock;
  const int32_t longest = capacity > 0 ? capacity - 1 : 0;
  int32_t length = 0;
  uint8_t byte = readByte();
  // A busy machine or a USB adapter's latency timer can hold that LF back past its wait; taken
  // here, it would make this reply the empty line and put every reply after it out of step.
  if (lineFeedOwed && !hasTimedOut() && byte == LineFeed) byte = readByte();
  lineFeedOwed = false;
  if (hasTimedOut()) return failLine(*this, buffer, capacity);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(LineTimeLimitMs);
  for (int32_t count = 1;; ++count) {
    if (byte == LineFeed || byte == CarriageReturn) {
      if (capacity > 0) buffer[length] = '\0';
      // The LF behind a CR belongs to this line: left waiting, it arrives after the next
      // command's flush at wire speed and would be taken for the next reply.
      if (byte == CarriageReturn) {
        uint8_t follower = 0;
        // An LF, or a stray byte: dropped either way.
        lineFeedOwed = !readByteWithin(LineFeedWaitMs, follower);
      }
      return 0;
    }
    // The rest of an overlong line is read and dropped, so the next exchange stays in step.
    if (length < longest) buffer[length++] = static_cast<char>(byte);
    if (count >= LineByteLimit || Clock::now() >= deadline) {
      return failLine(*this, buffer, capacity);
    }
    byte = readByte();
    if (hasTimedOut()) return failLine(*this, buffer, capacity);
  }
}
