// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "port/SerialPort.h"

// What each operating system's backend gives the common part of SerialPort: the local device.
// The common part writes the diagnostics that every backend shares.

enum class ReadOutcome { Byte, TimedOut, Failed };

// Waits for the port's current read time-out.
inline constexpr int32_t PortReadTimeout = -1;

// A new backend state for the port, nothing open yet.
SerialPort::Backend* newLocalBackend();

// As SerialPort::open, close and flushInput, on a port known to be closed (open) or open (close).
int32_t openLocalPort(SerialPort& port, const char* portName);
void closeLocalPort(SerialPort& port);
int32_t flushLocalInput(SerialPort& port);
// All bytes written; false when the system refused or gave up.
bool writeLocalPort(SerialPort& port, const uint8_t* data, uint32_t length);
// One attempt to read one byte from the open port, waiting waitMs (PortReadTimeout: the port's
// read time-out).
ReadOutcome readLocalByte(SerialPort& port, int32_t waitMs, uint8_t& byte);

// As readLocalByte, on whatever the port has open; Failed when it is closed.
ReadOutcome readPortByte(SerialPort& port, int32_t waitMs, uint8_t& byte);

// Reads and drops what is waiting until a read times out, for at most FlushTimeLimitMs and
// FlushByteLimit bytes; the caller has set the short read time-out. Leaves timedOut true.
void drainInput(SerialPort& port);

// flushInput of a backend that keeps its read time-out itself (in readTimeoutMs): drains with
// the short time-out, then puts the kept one back. Always 1, a flush that ran: with no driver
// time-outs to read or set, nothing here can fail.
int32_t drainWithOwnTimeout(SerialPort& port, int32_t& readTimeoutMs);

// The diagnostics every backend writes, byte for byte the same on every system.
void writeDiagnostic(const char* text);
void writeErrorCode(unsigned long code);
void writeLineSettings();
void writeReadTimeout();

inline constexpr int32_t ReadTimeoutMs = 500;
inline constexpr int32_t FlushTimeoutMs = 1;
