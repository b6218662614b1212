// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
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
  RawPort,       // no telnet from the server: a raw port given as rfc2217://
  Cancelled,     // the program quits
};

// The port over a network connection to a serial server: raw TCP, or telnet with the RFC 2217
// com port option, which carries 4800 8N1 to the server's port and asks it to purge on a flush.
// The same one code on every system, over the Socket calls.
class NetworkPort {
 public:
  static constexpr int32_t ConnectTimeoutMs = NetworkOpenTimeLimitMs;
  // A reply's first byte is waited for the serial port's 500 ms plus RoundTripFactor times the
  // longest round trip the link has shown (the connect, the answers to the line settings, each
  // command and its reply), at most ReplyWaitCeilingMs.
  static constexpr int32_t RoundTripFactor = 3;
  static constexpr int32_t ReplyWaitCeilingMs = NetworkReplyWaitCeilingMs;
  // How long an RFC 2217 open waits for the server's own negotiation before it offers its
  // options, and for an answer to them, each plus RoundTripFactor connect round trips.
  static constexpr int32_t GreetingWaitMs = 250;
  static constexpr int32_t AnswerWaitMs = 1000;
  // A busy server is tried again for RetryWindowMs after the open began, all within
  // connectTimeoutMs.
  static constexpr int32_t RetryWindowMs = NetworkRetryWindowMs;
  static constexpr int32_t RetryPauseMs = NetworkRetryPauseMs;

  NetworkPort() = default;
  NetworkPort(const NetworkPort&) = delete;
  NetworkPort& operator=(const NetworkPort&) = delete;

  // 0 when connected (and, for RFC 2217, the line set); else 1 with failure and systemText.
  int32_t open(const NetworkAddress& address);
  void close();
  // waitMs PortReadTimeout: for the first byte after a write the reply wait (replyWaitMs, or the
  // ceiling after expectLateReply), for any other readTimeoutMs. Line ends that come before a
  // reply's first byte are skipped within the same wait: an LF held back behind the last
  // reply's CR is no reply.
  ReadOutcome readByte(int32_t waitMs, uint8_t& byte);
  bool write(const uint8_t* data, uint32_t length);
  // The reply to the next write may come as late as the ceiling allows: the command changes the
  // board's state, and a "failed" for one the board carried out would be false.
  void expectLateReply() { lateReplyNext = true; }
  // After a first reply that was no answer of the board's (or none at all): true, with failure
  // Closed, when the server has closed the connection, as a busy server does right behind its
  // "Port already in use". Looks for at most ClosedLookMs.
  bool closedAfterFirstReply();
  static constexpr int32_t ClosedLookMs = 50;
  // Makes an open, connect or name lookup under way, and every later one, give up within
  // AbandonCheckMs: the program quits. Safe from any thread; allowOpens lifts it.
  void cancel() { cancelled.store(true); }
  void allowOpens() { cancelled.store(false); }
  // Asks the server to drop what its port received and not yet sent (RFC 2217 only).
  void requestPurge();
  // What a read of PortReadTimeout waits: readTimeoutMs (the flush's short look stays as it is),
  // plus what the link costs. Until a raw TCP connection has carried one reply, the ceiling: its
  // connect may have been answered by a tunnel's near end, which says nothing of the link.
  int32_t replyWaitMs() const;

  // The whole of an open: connect, and for RFC 2217 the settings' answers. Tests shorten it.
  int32_t connectTimeoutMs = ConnectTimeoutMs;
  int32_t readTimeoutMs = ReadTimeoutMs;
  NetworkFailure failure = NetworkFailure::None;
  char systemText[128] = {};
  // The last open reached a host other than this machine.
  bool remoteHost = false;
  // The longest round trip seen since the open, in milliseconds; whether one was seen at all.
  int32_t largestRoundTripMs = 0;
  bool linkMeasured = false;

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
  // One connect (and for RFC 2217 the line's settings) by deadline.
  int32_t attempt(std::chrono::steady_clock::time_point deadline);
  // Attempts until one succeeds, fails for good, or the retry window is over.
  int32_t connectWithRetries();
  bool sendData(const uint8_t* data, uint32_t length);
  int32_t awaitedReplyWaitMs() const;
  int32_t setLine(std::chrono::steady_clock::time_point deadline);
  // Waits for what the server says first; false when it proved raw (the failure is kept).
  bool awaitGreeting(std::chrono::steady_clock::time_point deadline, int32_t& result);
  void noteRoundTrip(std::chrono::steady_clock::time_point since);
  // Takes what the socket has, or waits up to waitMs for it; Lost when the connection is gone.
  enum class Fill { Filled, TimedOut, Lost, Cancelled };
  Fill fill(int32_t waitMs);
  // As fill, until deadline, giving up when cancel is called: for the open.
  Fill fillBefore(std::chrono::steady_clock::time_point deadline);
  // The next data byte among the received bytes, answering telnet commands on the way.
  bool nextDataByte(uint8_t& byte);
  void onOption(uint8_t verb, uint8_t option);
  void onSubnegotiation();
  // Sends what is queued, then data, all by deadline.
  bool sendRaw(const uint8_t* data, size_t length, std::chrono::steady_clock::time_point deadline);
  bool sendQueued(std::chrono::steady_clock::time_point deadline);
  // Queues an answer and sends what goes at once; never waits: a server that floods options and
  // reads none of the answers must not hold the open past its bound.
  void sendOption(uint8_t verb, uint8_t option);

  SocketHandle socket = NoSocket;
  std::atomic<bool> cancelled{false};
  NetworkAddress address;
  std::chrono::steady_clock::time_point openBegun;
  // Replies whose first byte has come since the open: after more than one, a lost connection
  // is no busy server.
  int answeredReplies = 0;
  bool lateReplyNext = false;
  bool lateReply = false;
  bool telnet = false;
  uint8_t received[512] = {};
  size_t receivedHead = 0;
  size_t receivedTail = 0;
  Decode decode = Decode::Data;
  uint8_t optionVerb = 0;
  uint8_t sub[32] = {};
  size_t subLength = 0;
  bool lastWasCr = false;
  uint8_t queued[256] = {};
  size_t queuedLength = 0;
  // The server has sent a telnet command since the open.
  bool telnetSeen = false;
  // A command went out and its reply's first byte has not come yet: since lastWrite.
  bool replyAwaited = false;
  std::chrono::steady_clock::time_point lastWrite;
  // Options in force on our side and on the server's: binary, suppress-go-ahead, com port.
  bool we[3] = {};
  bool they[3] = {};
  bool comPortAgreed = false;
  bool comPortRefused = false;
  LineReplies replies;
};
