// SPDX-License-Identifier: GPL-3.0-or-later
// SerialPort on Windows: the communications API of the system, plain synchronous I/O.

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "port/PortOpenFailure.h"
#include "port/SerialPortBackend.h"

// The Windows side of a local port: the handle; the driver keeps the time-outs.
struct LocalBackend {
  HANDLE portHandle = nullptr;
};

namespace {

// Explains the system's error for the StatusLine before the diagnostic is written (writing it
// may change the error), writes diagnostic or else the error code, and closes the port.
int32_t failOpen(LocalBackend& backend, OpenFailure& failure, const char* devicePath,
                 int32_t result, const char* diagnostic = nullptr) {
  const DWORD error = GetLastError();
  failure = explainLocalOpenFailure(error, devicePath);
  if (diagnostic != nullptr) {
    writeDiagnostic(diagnostic);
  } else {
    writeErrorCode(error);
  }
  CloseHandle(backend.portHandle);
  backend.portHandle = nullptr;
  return result;
}

enum class TimeoutsChange { Done, CannotRead, CannotSet, CannotRestore };

// Runs body with the port's time-outs as adjust changes them, then restores the ones it found.
// body does not run when they cannot be read or changed.
template <typename Adjust, typename Body>
TimeoutsChange withTimeouts(HANDLE handle, Adjust adjust, Body body) {
  COMMTIMEOUTS kept{};
  if (!GetCommTimeouts(handle, &kept)) return TimeoutsChange::CannotRead;
  COMMTIMEOUTS changed = kept;
  adjust(changed);
  if (!SetCommTimeouts(handle, &changed)) return TimeoutsChange::CannotSet;
  body();
  return SetCommTimeouts(handle, &kept) ? TimeoutsChange::Done : TimeoutsChange::CannotRestore;
}

}  // namespace

LocalBackend* newLocalBackend() {
  return new LocalBackend;
}

void LocalBackendDeleter::operator()(LocalBackend* backend) const {
  delete backend;
}

int32_t openLocalPort(LocalBackend& backend, const char* devicePath, OpenFailure& failure) {
  HANDLE handle =
      CreateFileA(devicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    failure = explainLocalOpenFailure(error, devicePath);
    writeErrorCode(error);
    return 1;
  }
  backend.portHandle = handle;

  DCB control{};
  control.DCBlength = sizeof(control);
  if (!GetCommState(handle, &control)) return failOpen(backend, failure, devicePath, 2);
  control.BaudRate = CBR_4800;
  control.ByteSize = 8;
  control.Parity = NOPARITY;
  control.StopBits = ONESTOPBIT;
  if (!SetCommState(handle, &control)) return failOpen(backend, failure, devicePath, 3);
  writeLineSettings();

  COMMTIMEOUTS timeouts{};
  if (!GetCommTimeouts(handle, &timeouts)) {
    return failOpen(backend, failure, devicePath, 4, "Error during GetCommTimeouts\n");
  }
  timeouts.ReadTotalTimeoutConstant = ReadTimeoutMs;
  if (!SetCommTimeouts(handle, &timeouts)) {
    return failOpen(backend, failure, devicePath, 5, "Error during SetCommTimeouts\n");
  }
  writeReadTimeout();
  return 0;
}

void closeLocalPort(LocalBackend& backend) {
  CloseHandle(backend.portHandle);
  backend.portHandle = nullptr;
}

int32_t flushLocalInput(LocalBackend& backend, PortDrain& drain) {
  const auto brief = [](COMMTIMEOUTS& timeouts) {
    timeouts.ReadTotalTimeoutConstant = FlushTimeoutMs;
  };
  switch (withTimeouts(backend.portHandle, brief, [&drain] { drain.drain(); })) {
    case TimeoutsChange::Done:
      return 1;  // the nonzero result of the restoring SetCommTimeouts
    case TimeoutsChange::CannotRead:
      writeDiagnostic("Error during GetCommTimeouts\n");
      return 4;
    case TimeoutsChange::CannotSet:
    case TimeoutsChange::CannotRestore:
      break;
  }
  writeDiagnostic("Error during SetCommTimeouts\n");
  return 5;
}

bool writeLocalPort(LocalBackend& backend, const uint8_t* data, uint32_t length) {
  HANDLE handle = backend.portHandle;
  bool sent = false;
  // A write cut short by its time-out still succeeds; only all bytes count as sent.
  const auto send = [&] {
    DWORD written = 0;
    sent = WriteFile(handle, data, length, &written, nullptr) && written == length;
  };
  // Without a write time-out the driver would wait forever on output that flow control holds
  // back; for this write it gives up WriteSlackMs after the bytes' wire time.
  const auto bounded = [length](COMMTIMEOUTS& timeouts) {
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(wireTimeMs(length) + WriteSlackMs);
  };
  const TimeoutsChange change = withTimeouts(handle, bounded, send);
  // Time-outs the driver will not give: the write goes out all the same, unbounded.
  if (change == TimeoutsChange::CannotRead || change == TimeoutsChange::CannotSet) send();
  return sent;
}

namespace {

ReadOutcome readOnce(HANDLE handle, uint8_t& byte) {
  DWORD count = 0;
  if (!ReadFile(handle, &byte, 1, &count, nullptr)) return ReadOutcome::Failed;
  return count == 1 ? ReadOutcome::Byte : ReadOutcome::TimedOut;
}

}  // namespace

ReadOutcome readLocalByte(LocalBackend& backend, int32_t waitMs, uint8_t& byte) {
  HANDLE handle = backend.portHandle;
  if (waitMs == PortReadTimeout) return readOnce(handle, byte);
  // A wait of its own: the driver holds the time-out, so set it for this one read.
  ReadOutcome outcome = ReadOutcome::Failed;
  const auto own = [waitMs](COMMTIMEOUTS& timeouts) {
    timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(waitMs);
  };
  const TimeoutsChange change =
      withTimeouts(handle, own, [&] { outcome = readOnce(handle, byte); });
  if (change == TimeoutsChange::CannotRestore) writeDiagnostic("Error during SetCommTimeouts\n");
  return outcome;
}

OpenFailure explainLocalOpenFailure(unsigned long systemError, const char* devicePath) {
  (void)devicePath;  // Windows names no owning group
  OpenFailure failure;
  const DWORD error = systemError;
  failure.cause = windowsOpenFailureCause(error);
  failure.systemError = error;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, failure.systemText, sizeof failure.systemText, nullptr);
  // The system's texts end in ".\r\n"; the StatusLine is one line.
  while (length > 0 && std::strchr(". \r\n", failure.systemText[length - 1]) != nullptr) {
    failure.systemText[--length] = '\0';
  }
  if (length == 0) std::snprintf(failure.systemText, sizeof failure.systemText, "error %lu", error);
  return failure;
}
