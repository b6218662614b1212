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

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() {
  if (isOpen) close();
}

uint8_t SerialPort::readByte() {
  uint8_t byte = 0;
  timedOut = !readWithRetries(*this, PortReadTimeout, byte);
  return timedOut ? 0 : byte;
}

bool SerialPort::readByteWithin(int32_t waitMs, uint8_t& byte) {
  return readWithRetries(*this, waitMs, byte);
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
