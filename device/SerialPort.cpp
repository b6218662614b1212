#include "device/SerialPort.h"

#include <chrono>
#include <cstdio>

#include "device/SerialPortBackend.h"

namespace {

constexpr const char* HyphenLine = "--------------------------------------\n";

// Retries failed reads a bounded number of times: a removed adapter fails every read, and the
// caller must still get an answer, which then looks like a time-out.
bool readWithRetries(SerialPort& port, int32_t waitMs, uint8_t& byte) {
  for (int failed = 0; failed < ReadAttemptLimit; ++failed) {
    switch (readPortByte(port, waitMs, byte)) {
      case ReadOutcome::Byte:
        return true;
      case ReadOutcome::TimedOut:
        return false;
      case ReadOutcome::Failed:
        writeDiagnostic("error during read-op\n");
        break;
    }
  }
  return false;
}

}  // namespace

SerialPort::SerialPort() : local(newLocalBackend()) {}

SerialPort::~SerialPort() {
  if (isOpen) close();
}

int32_t SerialPort::open(const char* portName) {
  if (isOpen) return 0;
  const int32_t result = openLocalPort(*this, portName);
  isOpen = result == 0;
  return result;
}

void SerialPort::close() {
  if (!isOpen) return;  // never close a handle that is not ours
  closeLocalPort(*this);
  isOpen = false;
}

int32_t SerialPort::flushInput() {
  if (!isOpen) {  // as on Windows, where the time-outs of no port cannot be read
    writeDiagnostic("Error during GetCommTimeouts\n");
    return 4;
  }
  return flushLocalInput(*this);
}

void SerialPort::write(const uint8_t* data, uint32_t length) {
  const bool written = isOpen && writeLocalPort(*this, data, length);
  writeDiagnostic(written ? "Message sent\n" : "Error during Write-Operation\n");
}

uint8_t SerialPort::readByte() {
  uint8_t byte = 0;
  timedOut = !readWithRetries(*this, PortReadTimeout, byte);
  return timedOut ? 0 : byte;
}

bool SerialPort::readByteWithin(int32_t waitMs, uint8_t& byte) {
  return readWithRetries(*this, waitMs, byte);
}

ReadOutcome readPortByte(SerialPort& port, int32_t waitMs, uint8_t& byte) {
  if (!port.isOpen) return ReadOutcome::Failed;
  return readLocalByte(port, waitMs, byte);
}

void drainInput(SerialPort& port) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(FlushTimeLimitMs);
  // A device that sends without pause would keep an unbounded flush going forever; past the
  // bound the rest is left to the reply line, which then fails on its own bound.
  for (int32_t dropped = 0; dropped < FlushByteLimit; ++dropped) {
    port.readByte();
    if (port.hasTimedOut() || Clock::now() >= deadline) break;
  }
  port.timedOut = true;
}

int32_t drainWithOwnTimeout(SerialPort& port, int32_t& readTimeoutMs) {
  const int32_t kept = readTimeoutMs;
  readTimeoutMs = FlushTimeoutMs;
  drainInput(port);
  readTimeoutMs = kept;
  return 1;
}

void writeDiagnostic(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void writeErrorCode(unsigned long code) {
  std::printf("%lu", code);
  std::fflush(stdout);
}

void writeLineSettings() {
  writeDiagnostic("Bautrate: 4800\n");
  writeDiagnostic("Databits: 8\n");
  writeDiagnostic("Parity: None\n");
  writeDiagnostic("Stopbits: 1\n");
  writeDiagnostic(HyphenLine);
}

void writeReadTimeout() {
  writeDiagnostic("Timeout (ms): 500\n");
  writeDiagnostic(HyphenLine);
}
