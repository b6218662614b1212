// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/SerialPort.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "diagnostics/Diagnostics.h"
#include "port/LocalTransport.h"
#include "port/NetworkTransport.h"
#include "port/SerialPortBackend.h"

namespace {

constexpr const char* HyphenLine = "--------------------------------------\n";

// Each kind of port a name can stand for and what makes its transport: a new kind is one row.
struct TransportKind {
  PortKind kind;
  std::unique_ptr<PortTransport> (*make)();
};
template <typename Transport>
std::unique_ptr<PortTransport> make() {
  return std::make_unique<Transport>();
}
constexpr TransportKind TransportKinds[] = {
    {PortKind::Device, make<LocalTransport>},
    {PortKind::Network, make<NetworkTransport>},
};
static_assert(std::size(TransportKinds) == PortKindCount, "every kind of port has a transport");

// Reads and drops what is waiting until a read times out, for at most FlushTimeLimitMs and
// FlushByteLimit bytes; the transport has set its short read time-out. Leaves timedOut true.
class Drain final : public PortDrain {
 public:
  explicit Drain(SerialPort& port) : port(port) {}
  void drain() override;

 private:
  SerialPort& port;
};

void Drain::drain() {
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

// Retries failed reads a bounded number of times: a removed adapter fails every read, and the
// caller must still get an answer, which then looks like a time-out.
bool readWithRetries(SerialPort& port, PortTransport* transport, int32_t waitMs, uint8_t& byte) {
  for (int failed = 0; failed < ReadAttemptLimit; ++failed) {
    const ReadOutcome outcome =
        port.isOpen ? transport->readByte(waitMs, byte) : ReadOutcome::Failed;
    switch (outcome) {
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

SerialPort::SerialPort() {
  for (const TransportKind& kind : TransportKinds) {
    transports[static_cast<size_t>(kind.kind)] = kind.make();
  }
}

SerialPort::~SerialPort() {
  if (isOpen) close();
}

LocalTransport& SerialPort::local() {
  return static_cast<LocalTransport&>(*transports[static_cast<size_t>(PortKind::Device)]);
}

const LocalTransport& SerialPort::local() const {
  return static_cast<const LocalTransport&>(*transports[static_cast<size_t>(PortKind::Device)]);
}

NetworkTransport& SerialPort::remote() {
  return static_cast<NetworkTransport&>(*transports[static_cast<size_t>(PortKind::Network)]);
}

int32_t SerialPort::open(const char* portName) {
  if (isOpen) return 0;
  openFailure = OpenFailure{};
  const ResolvedPort resolved = resolvePort(portName, local().deviceTreeRoot);
  std::memcpy(devicePath, resolved.device, sizeof devicePath);
  if (resolved.kind == PortKind::Refused) {
    // Nothing reached the system; a malformed address writes its code as a failed connect.
    openFailure = resolved.refusal;
    if (openFailure.network != NetworkFailure::None) {
      writeErrorCode(static_cast<uint32_t>(openFailure.network));
    }
    return 1;
  }
  transport = transports[static_cast<size_t>(resolved.kind)].get();
  const int32_t result = transport->open(resolved, openFailure);
  isOpen = result == 0;
  return result;
}

void SerialPort::close() {
  if (!isOpen) return;  // never close a handle that is not ours
  transport->close();
  isOpen = false;
}

int32_t SerialPort::flushInput() {
  if (!isOpen) {  // as on Windows, where the time-outs of no port cannot be read
    writeDiagnostic("Error during GetCommTimeouts\n");
    return 4;
  }
  Drain drain(*this);
  return transport->flushInput(drain);
}

void SerialPort::write(const uint8_t* data, uint32_t length) {
  const bool written = isOpen && transport->write(data, length);
  writeDiagnostic(written ? "Message sent\n" : "Error during Write-Operation\n");
}

void SerialPort::expectLateReply() {
  if (isOpen) transport->expectLateReply();
}

bool SerialPort::openFailedLate() {
  return isOpen && transport->openFailedLate(openFailure);
}

void SerialPort::cancel() {
  for (const std::unique_ptr<PortTransport>& each : transports) each->cancel();
}

void SerialPort::allowOpens() {
  for (const std::unique_ptr<PortTransport>& each : transports) each->allowOpens();
}

uint8_t SerialPort::readByte() {
  uint8_t byte = 0;
  timedOut = !readWithRetries(*this, transport, PortReadTimeout, byte);
  return timedOut ? 0 : byte;
}

bool SerialPort::readByteWithin(int32_t waitMs, uint8_t& byte) {
  return readWithRetries(*this, transport, waitMs, byte);
}

int32_t drainWithOwnTimeout(PortDrain& drain, int32_t& readTimeoutMs) {
  const int32_t kept = readTimeoutMs;
  readTimeoutMs = FlushTimeoutMs;
  drain.drain();
  readTimeoutMs = kept;
  return 1;
}

void writeDiagnostic(const char* text) {
  diagnose(DiagnosticKind::Serial, text);
}

void writeErrorCode(unsigned long code) {
  char text[24];
  std::snprintf(text, sizeof text, "%lu", code);
  diagnose(DiagnosticKind::Serial, text);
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
