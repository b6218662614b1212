// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/LocalTransport.h"

#include "port/SerialPortBackend.h"

int32_t LocalTransport::open(const ResolvedPort& resolved) {
  const int32_t result = openLocalPort(port, resolved.device);
  // Searched here, while the failure is fresh: an adapter taken, ModemManager at work.
  if (result != 0) probeOpenFailure(port.openFailure, resolved.device, port.deviceTreeRoot);
  return result;
}

void LocalTransport::close() {
  closeLocalPort(port);
}

int32_t LocalTransport::flushInput() {
  return flushLocalInput(port);
}

bool LocalTransport::write(const uint8_t* data, uint32_t length) {
  return writeLocalPort(port, data, length);
}

ReadOutcome LocalTransport::readByte(int32_t waitMs, uint8_t& byte) {
  return readLocalByte(port, waitMs, byte);
}
