// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port/PortTransport.h"
#include "port/SerialPort.h"
#include "port/network/NetworkPort.h"

// A serial server on the network as the transport of a SerialPort, with the diagnostics of a
// local open.
class NetworkTransport final : public PortTransport {
 public:
  explicit NetworkTransport(SerialPort& port) : port(port) {}

  int32_t open(const ResolvedPort& resolved) override;
  void close() override;
  int32_t flushInput() override;
  bool write(const uint8_t* data, uint32_t length) override;
  ReadOutcome readByte(int32_t waitMs, uint8_t& byte) override;
  void expectLateReply() override { network.expectLateReply(); }
  void cancel() override { network.cancel(); }
  bool openFailedLate() override;
  void allowOpens() override { network.allowOpens(); }

  NetworkPort network;

 private:
  SerialPort& port;
};
