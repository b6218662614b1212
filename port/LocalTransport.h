// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port/PortTransport.h"
#include "port/SerialPort.h"

// The local serial device of a SerialPort, through its system's backend.
class LocalTransport final : public PortTransport {
 public:
  explicit LocalTransport(SerialPort& port) : port(port) {}

  int32_t open(const ResolvedPort& resolved) override;
  void close() override;
  int32_t flushInput() override;
  bool write(const uint8_t* data, uint32_t length) override;
  ReadOutcome readByte(int32_t waitMs, uint8_t& byte) override;

 private:
  SerialPort& port;
};
