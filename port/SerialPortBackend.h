// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "port/PortTiming.h"
#include "port/SerialPort.h"

// What each operating system's backend gives the local transport of SerialPort: the device.
// The common part writes the diagnostics that every backend shares.

// A new backend state for the port, nothing open yet.
SerialPort::Backend* newLocalBackend();

// Opens devicePath, on a port known to be closed: 0, or the step that failed, with the port's
// openFailure explained from the system's error and its code written.
int32_t openLocalPort(SerialPort& port, const char* devicePath);
// As SerialPort::close and flushInput, on a port known to be open.
void closeLocalPort(SerialPort& port);
int32_t flushLocalInput(SerialPort& port);
// All bytes written; false when the system refused or gave up.
bool writeLocalPort(SerialPort& port, const uint8_t* data, uint32_t length);
// One attempt to read one byte from the open port, waiting waitMs (PortReadTimeout: the port's
// read time-out).
ReadOutcome readLocalByte(SerialPort& port, int32_t waitMs, uint8_t& byte);

// Reads and drops what is waiting until a read times out, for at most FlushTimeLimitMs and
// FlushByteLimit bytes; the caller has set the short read time-out. Leaves timedOut true.
void drainInput(SerialPort& port);

// flushInput of a port that keeps its read time-out itself (in readTimeoutMs): drains with the
// short time-out, then puts the kept one back. It has no step that can fail, so it gives the
// nonzero success value of a flush: 1.
int32_t drainWithOwnTimeout(SerialPort& port, int32_t& readTimeoutMs);

// The diagnostics every backend writes, byte for byte the same on every system.
void writeDiagnostic(const char* text);
void writeErrorCode(unsigned long code);
void writeLineSettings();
void writeReadTimeout();
