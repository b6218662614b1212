// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

// The timing every kind of port keeps to: its read time-outs, the bounds of its waits, the
// wire's pace, and what a single read comes to.

enum class ReadOutcome { Byte, TimedOut, Failed };

// A read waits this long for its byte; a flush only this long for each byte it drops.
inline constexpr int32_t ReadTimeoutMs = 500;
inline constexpr int32_t FlushTimeoutMs = 1;
// Waits for the port's current read time-out.
inline constexpr int32_t PortReadTimeout = -1;

// Failed reads in a row after which readByte gives up and reports a time-out.
inline constexpr int ReadAttemptLimit = 3;

// Bounds of the waits that a busy or blocked line could otherwise make endless. A flush ends
// after FlushTimeLimitMs or FlushByteLimit bytes (a device that never pauses); a write gives up
// WriteSlackMs after the time its bytes take on the wire (output held back by flow control).
inline constexpr int32_t FlushTimeLimitMs = 250;
inline constexpr int32_t FlushByteLimit = 4096;
inline constexpr int32_t WriteSlackMs = 250;

// A network port: the whole of its open (connect, and for RFC 2217 the line's settings, retries
// of a busy server included), and the longest wait for a reply's first byte, which the link's
// round trips or a command that changes the board's state may ask for.
inline constexpr int32_t NetworkOpenTimeLimitMs = 5000;
inline constexpr int32_t NetworkReplyWaitCeilingMs = 4000;
// A server that refuses a client or closes it before its first reply (ser2net's "Port already
// in use" while it still holds the last client) is tried again for this long after the first
// try, each try NetworkRetryPauseMs after the last.
inline constexpr int32_t NetworkRetryWindowMs = 2000;
inline constexpr int32_t NetworkRetryPauseMs = 100;

// Milliseconds that count bytes take at 4800 baud, 10 bits each, rounded up.
constexpr int32_t wireTimeMs(uint32_t count) {
  return static_cast<int32_t>((count * 10u * 1000u + 4799u) / 4800u);
}

// What is left of the wait until deadline, in whole milliseconds rounded up; 0 once it passed.
inline int32_t millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
          .count();
  return left > 0 ? static_cast<int32_t>(left) : 0;
}
