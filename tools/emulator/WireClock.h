// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>

// One byte at 4800 baud 8N1: start bit, 8 data bits, stop bit.
inline constexpr int64_t ByteTimeNs = 10 * 1'000'000'000LL / 4800;

// Monotonic time in nanoseconds, the base of every pacing deadline.
inline int64_t monotonicNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// When a USB adapter whose latency timer runs out every timerNs passes on a byte that reached it
// at arrivalNs: at the next expiry, which the monotonic clock's multiples of timerNs stand for.
inline int64_t latencyTimerExpiry(int64_t arrivalNs, int64_t timerNs) {
  return (arrivalNs + timerNs - 1) / timerNs * timerNs;
}
