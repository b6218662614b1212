// SerialPort on Windows: the communications API of the system, plain synchronous I/O.

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "device/PortOpenFailure.h"
#include "device/SerialPort.h"
#include "device/SerialPortBackend.h"

namespace {

HANDLE handleOf(const SerialPort& port) {
  return static_cast<HANDLE>(port.portHandle);
}

// Keeps the system's error for the StatusLine before the diagnostic is written (writing it may
// change the error), writes diagnostic or else the error code, and closes the port.
int32_t failOpen(SerialPort& port, int32_t result, const char* diagnostic = nullptr) {
  port.openError = GetLastError();
  if (diagnostic != nullptr) {
    writeDiagnostic(diagnostic);
  } else {
    writeErrorCode(port.openError);
  }
  CloseHandle(handleOf(port));
  port.portHandle = nullptr;
  return result;
}

}  // namespace

int32_t SerialPort::open(const char* portName) {
  if (isOpen) return 0;
  std::snprintf(devicePath, sizeof devicePath, "%s", portName);
  openError = 0;
  HANDLE handle =
      CreateFileA(portName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    openError = GetLastError();
    writeErrorCode(openError);
    return 1;
  }
  portHandle = handle;

  DCB control{};
  control.DCBlength = sizeof(control);
  if (!GetCommState(handle, &control)) return failOpen(*this, 2);
  control.BaudRate = CBR_4800;
  control.ByteSize = 8;
  control.Parity = NOPARITY;
  control.StopBits = ONESTOPBIT;
  if (!SetCommState(handle, &control)) return failOpen(*this, 3);
  writeLineSettings();

  COMMTIMEOUTS timeouts{};
  if (!GetCommTimeouts(handle, &timeouts)) {
    return failOpen(*this, 4, "Error during GetCommTimeouts\n");
  }
  timeouts.ReadTotalTimeoutConstant = ReadTimeoutMs;
  if (!SetCommTimeouts(handle, &timeouts)) {
    return failOpen(*this, 5, "Error during SetCommTimeouts\n");
  }
  writeReadTimeout();
  isOpen = true;
  return 0;
}

void SerialPort::close() {
  if (!isOpen) return;  // never close a handle that is not ours
  CloseHandle(handleOf(*this));
  portHandle = nullptr;
  isOpen = false;
}

int32_t SerialPort::flushInput() {
  COMMTIMEOUTS kept{};
  if (!GetCommTimeouts(handleOf(*this), &kept)) {
    writeDiagnostic("Error during GetCommTimeouts\n");
    return 4;
  }
  COMMTIMEOUTS brief = kept;
  brief.ReadTotalTimeoutConstant = FlushTimeoutMs;
  if (!SetCommTimeouts(handleOf(*this), &brief)) {
    writeDiagnostic("Error during SetCommTimeouts\n");
    return 5;
  }
  drainInput(*this);
  BOOL restored = SetCommTimeouts(handleOf(*this), &kept);
  if (!restored) {
    writeDiagnostic("Error during SetCommTimeouts\n");
    return 5;
  }
  return restored;
}

void SerialPort::write(const uint8_t* data, uint32_t length) {
  // Without a write time-out the driver would wait forever on output that flow control holds
  // back; for this write it gives up WriteSlackMs after the bytes' wire time.
  HANDLE handle = handleOf(*this);
  COMMTIMEOUTS kept{};
  const bool bounded = GetCommTimeouts(handle, &kept) != 0;
  if (bounded) {
    COMMTIMEOUTS brief = kept;
    brief.WriteTotalTimeoutMultiplier = 0;
    brief.WriteTotalTimeoutConstant = static_cast<DWORD>(wireTimeMs(length) + WriteSlackMs);
    SetCommTimeouts(handle, &brief);
  }
  DWORD written = 0;
  // A write cut short by its time-out still succeeds; only all bytes count as sent.
  const bool sent = WriteFile(handle, data, length, &written, nullptr) && written == length;
  if (bounded) SetCommTimeouts(handle, &kept);
  writeDiagnostic(sent ? "Message sent\n" : "Error during Write-Operation\n");
}

namespace {

ReadOutcome readOnce(HANDLE handle, uint8_t& byte) {
  DWORD count = 0;
  if (!ReadFile(handle, &byte, 1, &count, nullptr)) return ReadOutcome::Failed;
  return count == 1 ? ReadOutcome::Byte : ReadOutcome::TimedOut;
}

}  // namespace

ReadOutcome readPortByte(SerialPort& port, int32_t waitMs, uint8_t& byte) {
  HANDLE handle = handleOf(port);
  if (waitMs == PortReadTimeout) return readOnce(handle, byte);
  // A wait of its own: the driver holds the time-out, so set it for this one read.
  COMMTIMEOUTS kept{};
  if (!GetCommTimeouts(handle, &kept)) return ReadOutcome::Failed;
  COMMTIMEOUTS brief = kept;
  brief.ReadTotalTimeoutConstant = static_cast<DWORD>(waitMs);
  if (!SetCommTimeouts(handle, &brief)) return ReadOutcome::Failed;
  ReadOutcome outcome = readOnce(handle, byte);
  if (!SetCommTimeouts(handle, &kept)) writeDiagnostic("Error during SetCommTimeouts\n");
  return outcome;
}

OpenFailure explainOpenFailure(const SerialPort& port) {
  OpenFailure failure;
  const DWORD error = port.openError;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    failure.cause = OpenFailureCause::NoDevice;
  } else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
    failure.cause = OpenFailureCause::InUse;  // share mode 0: another program holds the port
  }
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, failure.systemText, sizeof failure.systemText, nullptr);
  // The system's texts end in ".\r\n"; the StatusLine is one line.
  while (length > 0 && std::strchr(". \r\n", failure.systemText[length - 1]) != nullptr) {
    failure.systemText[--length] = '\0';
  }
  if (length == 0) std::snprintf(failure.systemText, sizeof failure.systemText, "error %lu", error);
  return failure;
}
