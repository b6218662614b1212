// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "port/PortTransport.h"
#include "port/network/NetworkPort.h"

// A serial server on the network, with the diagnostics of a local open.
class NetworkTransport final : public PortTransport {
 public:
  int32_t open(const ResolvedPort& resolved, OpenFailure& failure) override;
  void close() override;
  int32_t flushInput(PortDrain& drain) override;
  bool write(const uint8_t* data, uint32_t length) override;
  ReadOutcome readByte(int32_t waitMs, uint8_t& byte) override;
  void expectLateReply() override { network.expectLateReply(); }
  bool openFailedLate(OpenFailure& failure) override;
  void cancel() override { network.cancel(); }
  void allowOpens() override { network.allowOpens(); }

  NetworkPort network;
  // Hears what an open tells the user while it runs ("Connecting to HOST:PORT ...", the
  // plain-text warning); the window shows it on the StatusLine. Empty: told nobody.
  std::function<void(const char* text)> announce;
};
