#pragma once

#include <cstdint>

#include "device/SerialPort.h"

#ifndef _WIN32
#include <poll.h>
#endif

// What each operating system's backend gives the common part of SerialPort.

enum class ReadOutcome { Byte, TimedOut, Failed };

// Waits for the port's current read time-out.
inline constexpr int32_t PortReadTimeout = -1;

// One attempt to read one byte, waiting waitMs (PortReadTimeout: the port's read time-out).
ReadOutcome readPortByte(SerialPort& port, int32_t waitMs, uint8_t& byte);

// Reads and drops what is waiting until a read times out, for at most FlushTimeLimitMs and
// FlushByteLimit bytes; the caller has set the short read time-out. Leaves timedOut true.
void drainInput(SerialPort& port);

// The diagnostics every backend writes, byte for byte the same on every system.
void writeDiagnostic(const char* text);
void writeErrorCode(unsigned long code);
void writeLineSettings();
void writeReadTimeout();

inline constexpr int32_t ReadTimeoutMs = 500;
inline constexpr int32_t FlushTimeoutMs = 1;

#ifndef _WIN32
// poll(2) as a read waits for its byte; tests put their own here to see each wait.
extern int (*readPoll)(pollfd* fds, nfds_t count, int timeoutMs);
#endif
