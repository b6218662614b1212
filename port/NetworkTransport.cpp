// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/NetworkTransport.h"

#include <atomic>
#include <string>

#include "diagnostics/Diagnostics.h"
#include "port/SerialPortBackend.h"

namespace {

// Raw TCP and telnet carry the configuration, DTMF PIN included, in the clear: said once per
// run, for the first address that leaves this machine.
void warnUnencrypted(const char* address) {
  static std::atomic<bool> warned{false};
  if (warned.exchange(true)) return;
  const std::string text = std::string("Warning: ") + address +
                           " is not encrypted: anyone on the way can read the board's "
                           "configuration, DTMF PIN included, and change it. Reach remote sites "
                           "through an SSH tunnel (README, \"Remote sites\").\n";
  diagnose(DiagnosticKind::Warning, text.c_str());
}

}  // namespace

int32_t NetworkTransport::open(const ResolvedPort& resolved) {
  if (network.open(resolved.address) != 0) {
    port.openFailure = networkOpenFailure(network.failure, network.systemText);
    writeErrorCode(static_cast<uint32_t>(network.failure));
    return 1;
  }
  writeLineSettings();
  writeReadTimeout();
  if (network.remoteHost) warnUnencrypted(port.devicePath);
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

ReadOutcome NetworkTransport::readByte(int32_t waitMs, uint8_t& byte) {
  return network.readByte(waitMs == PortReadTimeout ? network.readTimeoutMs : waitMs, byte);
}
