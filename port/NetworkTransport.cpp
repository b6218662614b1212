// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/NetworkTransport.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "diagnostics/Diagnostics.h"
#include "port/SerialPortBackend.h"

namespace {

void announce(SerialPort& port, const char* text) {
  if (port.announce != nullptr) port.announce(port, text);
}

// Raw TCP and telnet carry the configuration, DTMF PIN included, in the clear: said once per
// run, for the first address that leaves this machine, as a warning and to the window.
void warnUnencrypted(SerialPort& port, const char* address) {
  static std::atomic<bool> warned{false};
  if (warned.exchange(true)) return;
  char warning[SerialPort::DevicePathCapacity + 256];
  std::snprintf(warning, sizeof warning,
                "Warning: %s is not encrypted: anyone on the way can read the board's "
                "configuration, DTMF PIN included, and change it. Reach remote sites through an "
                "SSH tunnel (README, \"Remote sites\").",
                address);
  diagnose(DiagnosticKind::Warning, (std::string(warning) + "\n").c_str());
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

}  // namespace

int32_t NetworkTransport::open(const ResolvedPort& resolved) {
  announceConnect(port, resolved.address);
  if (network.open(resolved.address) != 0) {
    port.openFailure = networkOpenFailure(network.failure, network.systemText);
    writeErrorCode(static_cast<uint32_t>(network.failure));
    return 1;
  }
  writeLineSettings();
  writeReadTimeout();
  if (network.remoteHost) warnUnencrypted(port, port.devicePath);
  return 0;
}

void NetworkTransport::close() {
  network.close();
}

int32_t NetworkTransport::flushInput() {
  network.requestPurge();
  return drainWithOwnTimeout(port, network.readTimeoutMs);
}

bool NetworkTransport::write(const uint8_t* data, uint32_t length) {
  return network.write(data, length);
}

bool NetworkTransport::openFailedLate() {
  if (!network.closedAfterFirstReply()) return false;
  port.openFailure = networkOpenFailure(network.failure, network.systemText);
  return true;
}

ReadOutcome NetworkTransport::readByte(int32_t waitMs, uint8_t& byte) {
  const ReadOutcome outcome = network.readByte(waitMs, byte);
  // A server that closed the connection before its first reply failed the open after all.
  if (outcome == ReadOutcome::Failed && network.failure == NetworkFailure::Closed) {
    port.openFailure = networkOpenFailure(network.failure, network.systemText);
  }
  return outcome;
}
