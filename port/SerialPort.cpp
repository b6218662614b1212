// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/SerialPort.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "discovery/PortDiscovery.h"
#include "port/SerialPortBackend.h"
#include "port/network/NetworkAddress.h"
#include "port/network/NetworkPort.h"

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

void announce(SerialPort& port, const char* text) {
  if (port.announce != nullptr) port.announce(port, text);
}

// Raw TCP and telnet carry the configuration, DTMF PIN included, in the clear: said once per
// run, for the first address that leaves this machine, on standard error and to the window.
void warnUnencrypted(SerialPort& port, const char* address) {
  static std::atomic<bool> warned{false};
  if (warned.exchange(true)) return;
  char warning[SerialPort::DevicePathCapacity + 256];
  std::snprintf(warning, sizeof warning,
                "Warning: %s is not encrypted: anyone on the way can read the board's "
                "configuration, DTMF PIN included, and change it. Reach remote sites through an "
                "SSH tunnel (README, \"Remote sites\").",
                address);
  std::fprintf(stderr, "%s\n", warning);
  announce(port, warning);
}

// "Connecting to HOST:PORT ...", an IPv6 host in its brackets.
void announceConnect(SerialPort& port, const NetworkAddress& address) {
  const bool v6 = std::strchr(address.host, ':') != nullptr;
  char text[sizeof address.host + 32];
  std::snprintf(text, sizeof text, "Connecting to %s%s%s:%s ...", v6 ? "[" : "", address.host,
                v6 ? "]" : "", address.port);
  announce(port, text);
}

// Opens the network port for name; the diagnostics are those of a local open.
int32_t openNetworkPort(SerialPort& port, const char* name) {
  std::snprintf(port.devicePath, sizeof port.devicePath, "%s", name);
  port.openError = 0;
  NetworkPort& network = port.network();
  NetworkAddress address;
  if (parseNetworkAddress(name, address) != AddressParse::Valid) {
    network.failure = NetworkFailure::BadAddress;
  } else {
    announceConnect(port, address);
    if (network.open(address) == 0) {
      writeLineSettings();
      writeReadTimeout();
      if (network.remoteHost) warnUnencrypted(port, name);
      return 0;
    }
  }
  port.openError = static_cast<uint32_t>(network.failure);
  writeErrorCode(port.openError);
  return 1;
}

}  // namespace

SerialPort::SerialPort() : local(newLocalBackend()), remote(std::make_unique<NetworkPort>()) {}

SerialPort::~SerialPort() {
  if (isOpen) close();
}

int32_t SerialPort::open(const char* portName) {
  if (isOpen) return 0;
  const char* configured = configuredComDevice(portName);
  const char* name = configured != nullptr ? configured : portName;
  NetworkAddress address;
  remoteOpen = parseNetworkAddress(name, address) != AddressParse::NotNetwork;
  const int32_t result = remoteOpen ? openNetworkPort(*this, name) : openLocalPort(*this, portName);
  isOpen = result == 0;
  return result;
}

void SerialPort::close() {
  if (!isOpen) return;  // never close a handle that is not ours
  if (remoteOpen) {
    remote->close();
  } else {
    closeLocalPort(*this);
  }
  isOpen = false;
}

int32_t SerialPort::flushInput() {
  if (!isOpen) {  // as on Windows, where the time-outs of no port cannot be read
    writeDiagnostic("Error during GetCommTimeouts\n");
    return 4;
  }
  if (!remoteOpen) return flushLocalInput(*this);
  remote->requestPurge();
  return drainWithOwnTimeout(*this, remote->readTimeoutMs);
}

void SerialPort::write(const uint8_t* data, uint32_t length) {
  const bool written =
      isOpen && (remoteOpen ? remote->write(data, length) : writeLocalPort(*this, data, length));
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
  if (!port.isRemote()) return readLocalByte(port, waitMs, byte);
  return port.network().readByte(waitMs, byte);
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
