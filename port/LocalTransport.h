// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "port/PortTransport.h"
#include "port/SerialPortBackend.h"

// The local serial device, through its system's backend, which holds the device's state.
class LocalTransport final : public PortTransport {
 public:
  LocalTransport() : local(newLocalBackend()) {}

  int32_t open(const ResolvedPort& resolved, OpenFailure& failure) override;
  void close() override;
  int32_t flushInput(PortDrain& drain) override;
  bool write(const uint8_t* data, uint32_t length) override;
  ReadOutcome readByte(int32_t waitMs, uint8_t& byte) override;

  LocalBackend& backend() { return *local; }
  const LocalBackend& backend() const { return *local; }
  // The tree in which "COM1" to "COM4" look for their devices and a failed open for its causes;
  // tests put a fake one here.
  const char* deviceTreeRoot = "/";

 private:
  std::unique_ptr<LocalBackend, LocalBackendDeleter> local;
};
