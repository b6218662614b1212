// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/NetworkTransport.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "diagnostics/Diagnostics.h"
#include "diagnostics/TerminalText.h"
#include "port/SerialPortBackend.h"

namespace {

using Announce = std::function<void(const char* text)>;

void tell(const Announce& announce, const char* text) {
  if (announce) announce(text);
}

// Raw TCP and telnet carry the configuration, DTMF PIN included, in the clear: said once per
// run, for the first address that leaves this machine, as a warning and to the window.
void warnUnencrypted(const Announce& announce, const char* address) {
  static std::atomic<bool> warned{false};
  if (warned.exchange(true)) return;
  char warning[PortNameCapacity + 256];
  std::snprintf(warning, sizeof warning,
                "Warning: %s is not encrypted: anyone on the way can read the board's "
                "configuration, DTMF PIN included, and change it. Reach remote sites through an "
                "SSH tunnel (README, \"Remote sites\").",
                terminalName(address).c_str());
  diagnose(DiagnosticKind::Warning, (std::string(warning) + "\n").c_str());
  tell(announce, warning);
}

// "Connecting to HOST:PORT ...", an IPv6 host in its brackets.
void announceConnect(const Announce& announce, const NetworkAddress& address) {
  const bool v6 = std::strchr(address.host, ':') != nullptr;
  const std::string host = terminalName(address.host);
  const std::string text = "Connecting to " + std::string(v6 ? "[" : "") + host + (v6 ? "]" : "") +
                           ":" + address.port + " ...";
  tell(announce, text.c_str());
}

}  // namespace

int32_t NetworkTransport::open(const ResolvedPort& resolved, OpenFailure& failure) {
  announceConnect(announce, resolved.address);
  if (network.open(resolved.address) != 0) {
    failure = networkOpenFailure(network.failure, network.systemText);
    writeErrorCode(static_cast<uint32_t>(network.failure));
    return 1;
  }
  writeLineSettings();
  writeReadTimeout();
  if (network.remoteHost) warnUnencrypted(announce, resolved.device);
  return 0;
}

void NetworkTransport::close() {
  network.close();
}

int32_t NetworkTransport::flushInput(PortDrain& drain) {
  network.requestPurge();
  return drainWithOwnTimeout(drain, network.readTimeoutMs);
}

bool NetworkTransport::write(const uint8_t* data, uint32_t length) {
  return network.write(data, length);
}

bool NetworkTransport::openFailedLate(OpenFailure& failure) {
  if (!network.closedAfterFirstReply()) return false;
  failure = networkOpenFailure(network.failure, network.systemText);
  return true;
}

ReadOutcome NetworkTransport::readByte(int32_t waitMs, uint8_t& byte) {
  return network.readByte(waitMs, byte);
}
