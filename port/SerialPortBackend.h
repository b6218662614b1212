// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "port/PortOpenFailure.h"
#include "port/PortTiming.h"
#include "port/PortTransport.h"

// What each operating system's backend gives the local transport: the device. The common part
// writes the diagnostics that every backend shares.

// The system's side of a local port (its handle, and what the system does not keep for us),
// defined by each backend in its own file; tests of a backend reach it through its header.
struct LocalBackend;
struct LocalBackendDeleter {
  void operator()(LocalBackend* backend) const;
};
// A new backend state, nothing open yet.
LocalBackend* newLocalBackend();

// Opens devicePath, on a port known to be closed: 0, or the step that failed, with failure
// explained from the system's error and its code written.
int32_t openLocalPort(LocalBackend& backend, const char* devicePath, OpenFailure& failure);
// As SerialPort::close and flushInput, on a port known to be open; the flush drains through
// drain while the short read time-out holds.
void closeLocalPort(LocalBackend& backend);
int32_t flushLocalInput(LocalBackend& backend, PortDrain& drain);
// All bytes written; false when the system refused or gave up.
bool writeLocalPort(LocalBackend& backend, const uint8_t* data, uint32_t length);
// One attempt to read one byte from the open port, waiting waitMs (PortReadTimeout: the port's
// read time-out).
ReadOutcome readLocalByte(LocalBackend& backend, int32_t waitMs, uint8_t& byte);

// flushInput of a port that keeps its read time-out itself (in readTimeoutMs): drains with the
// short time-out, then puts the kept one back. It has no step that can fail, so it gives the
// nonzero success value of a flush: 1.
int32_t drainWithOwnTimeout(PortDrain& drain, int32_t& readTimeoutMs);

// The diagnostics every backend writes, byte for byte the same on every system.
void writeDiagnostic(const char* text);
void writeErrorCode(unsigned long code);
void writeLineSettings();
void writeReadTimeout();
