// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "port/PortTiming.h"
#include "port/network/NetworkAddress.h"
#include "port/network/Socket.h"

// Why a network open failed; kept in SerialPort::openFailure.
enum class NetworkFailure : uint32_t {
  None = 0,
  BadAddress,    // a network scheme without a usable host:port
  NameNotFound,  // the host name does not resolve
  Refused,       // nothing listens on the port
  NoRoute,       // the host cannot be reached
  TimedOut,      // no connection, or no answer to the line settings, within the bound
  NoComPort,     // the server refuses RFC 2217: not a serial port
  LineNotSet,    // the server answered with other line settings than 4800 8N1
  Closed,        // the server closed the connection during the open
  Other,         // see systemText
};

// The port over a network connection to a serial server: raw TCP, or telnet with the RFC 2217
// com port option, which carries 4800 8N1 to the server's port and asks it to purge on a flush.
// The same one code on every system, over the Socket calls.
class NetworkPort {
 public:
  static constexpr int32_t ConnectTimeoutMs = 5000;

  // 0 when connected (and, for RFC 2217, the line set); else 1 with failure and systemText.
  int32_t open(const NetworkAddress& address);
  void close();
  ReadOutcome readByte(int32_t waitMs, uint8_t& byte);
  bool write(const uint8_t* data, uint32_t length);
  // Asks the server to drop what its port received and not yet sent (RFC 2217 only).
  void requestPurge();

  // The whole of an open: connect, and for RFC 2217 the settings' answers. Tests shorten it.
  int32_t connectTimeoutMs = ConnectTimeoutMs;
  int32_t readTimeoutMs = ReadTimeoutMs;
  NetworkFailure failure = NetworkFailure::None;
  char systemText[128] = {};
  // The last open reached a host other than this machine.
  bool remoteHost = false;

 private:
  enum class Decode { Data, Iac, Option, Sub, SubIac };
  // The answers of the server's com port to our settings; -1 until one came.
  struct LineReplies {
    long baud = -1;
    int dataSize = -1;
    int parity = -1;
    int stopSize = -1;
    bool complete() const { return baud >= 0 && dataSize >= 0 && parity >= 0 && stopSize >= 0; }
  };

  int32_t fail(NetworkFailure cause);
  int32_t setLine(std::chrono::steady_clock::time_point deadline);
  // Takes what the socket has, or waits up to waitMs for it; Lost when the connection is gone.
  enum class Fill { Filled, TimedOut, Lost };
  Fill fill(int32_t waitMs);
  // The next data byte among the received bytes, answering telnet commands on the way.
  bool nextDataByte(uint8_t& byte);
  void onOption(uint8_t verb, uint8_t option);
  void onSubnegotiation();
  bool sendRaw(const uint8_t* data, size_t length, int32_t timeoutMs);
  void sendOption(uint8_t verb, uint8_t option);

  SocketHandle socket = NoSocket;
  bool telnet = false;
  uint8_t received[512] = {};
  size_t receivedHead = 0;
  size_t receivedTail = 0;
  Decode decode = Decode::Data;
  uint8_t optionVerb = 0;
  uint8_t sub[32] = {};
  size_t subLength = 0;
  bool lastWasCr = false;
  // Options in force on our side and on the server's: binary, suppress-go-ahead, com port.
  bool we[3] = {};
  bool they[3] = {};
  bool comPortAgreed = false;
  bool comPortRefused = false;
  LineReplies replies;
};
