// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/LocalTransport.h"

int32_t LocalTransport::open(const ResolvedPort& resolved, OpenFailure& failure) {
  const int32_t result = openLocalPort(*local, resolved.device, failure);
  // Searched here, while the failure is fresh: an adapter taken, ModemManager at work.
  if (result != 0) probeOpenFailure(failure, resolved.device, deviceTreeRoot);
  return result;
}

void LocalTransport::close() {
  closeLocalPort(*local);
}

int32_t LocalTransport::flushInput(PortDrain& drain) {
  return flushLocalInput(*local, drain);
}

bool LocalTransport::write(const uint8_t* data, uint32_t length) {
  return writeLocalPort(*local, data, length);
}

ReadOutcome LocalTransport::readByte(int32_t waitMs, uint8_t& byte) {
  return readLocalByte(*local, waitMs, byte);
}
