// SPDX-License-Identifier: GPL-3.0-or-later
// The port over the network: telnet (RFC 854) with the com port option (RFC 2217), or raw TCP.

#include "port/network/NetworkPort.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Telnet commands and the options this port speaks.
constexpr uint8_t Se = 240;
constexpr uint8_t Sb = 250;
constexpr uint8_t Will = 251;
constexpr uint8_t Wont = 252;
constexpr uint8_t Do = 253;
constexpr uint8_t Dont = 254;
constexpr uint8_t Iac = 255;
constexpr uint8_t Binary = 0;
constexpr uint8_t SuppressGoAhead = 3;
constexpr uint8_t ComPort = 44;

// Com port commands (client to server); the server answers each with its number + 100.
constexpr uint8_t SetBaudRate = 1;
constexpr uint8_t SetDataSize = 2;
constexpr uint8_t SetParity = 3;
constexpr uint8_t SetStopSize = 4;
constexpr uint8_t PurgeData = 12;
constexpr uint8_t ServerReply = 100;
constexpr uint8_t ParityNone = 1;
constexpr uint8_t OneStopBit = 1;
constexpr uint8_t PurgeReceived = 1;  // what the server's port received and has not yet sent

// 4800 8N1: the baud rate as four bytes, most significant first, then 8 bits, no parity, 1 stop.
constexpr uint8_t LineSettings[] = {
    Iac, Sb,  ComPort, SetBaudRate, 0x00,        0x00, 0x12, 0xC0, Iac,
    Se,  Iac, Sb,      ComPort,     SetDataSize, 8,    Iac,  Se,  //
    Iac, Sb,  ComPort, SetParity,   ParityNone,  Iac,  Se,        //
    Iac, Sb,  ComPort, SetStopSize, OneStopBit,  Iac,  Se,
};
constexpr long Baud = 4800;

NetworkFailure failureOf(SocketFailure failure) {
  switch (failure) {
    case SocketFailure::NameNotFound:
      return NetworkFailure::NameNotFound;
    case SocketFailure::Refused:
      return NetworkFailure::Refused;
    case SocketFailure::NoRoute:
      return NetworkFailure::NoRoute;
    case SocketFailure::TimedOut:
      return NetworkFailure::TimedOut;
    case SocketFailure::Cancelled:
      return NetworkFailure::Cancelled;
    case SocketFailure::None:
    case SocketFailure::Other:
      break;
  }
  return NetworkFailure::Other;
}

// Where the state of an option this port speaks is kept; -1 for every other option.
int optionSlot(uint8_t option) {
  return option == Binary ? 0 : option == SuppressGoAhead ? 1 : option == ComPort ? 2 : -1;
}

// The server may still hold its last client, or may be starting to listen again: worth trying
// again for a while. Any other failure says something about the address or the link.
bool busyServer(NetworkFailure failure) {
  return failure == NetworkFailure::Refused || failure == NetworkFailure::Closed;
}

}  // namespace

int32_t NetworkPort::open(const NetworkAddress& given) {
  address = given;
  openBegun = Clock::now();
  answeredReplies = 0;
  lateReplyNext = lateReply = false;
  readTimeoutMs = ReadTimeoutMs;
  return connectWithRetries();
}

int32_t NetworkPort::connectWithRetries() {
  const Clock::time_point deadline = openBegun + std::chrono::milliseconds(connectTimeoutMs);
  const Clock::time_point retryEnd = openBegun + std::chrono::milliseconds(RetryWindowMs);
  for (;;) {
    if (attempt(deadline) == 0) return 0;
    const Clock::time_point next = Clock::now() + std::chrono::milliseconds(RetryPauseMs);
    if (!busyServer(failure) || next >= retryEnd || next >= deadline) return 1;
    while (Clock::now() < next && !cancelled.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(
          AbandonCheckMs, std::max<int32_t>(1, millisecondsUntil(next)))));  // a pause, quit-aware
    }
    if (cancelled.load()) return fail(NetworkFailure::Cancelled);
  }
}

int32_t NetworkPort::attempt(Clock::time_point deadline) {
  telnet = address.scheme == NetworkScheme::Rfc2217;
  receivedHead = receivedTail = 0;
  queuedLength = 0;
  decode = Decode::Data;
  lastWasCr = false;
  telnetSeen = false;
  replyAwaited = false;
  std::fill(std::begin(we), std::end(we), false);
  std::fill(std::begin(they), std::end(they), false);
  comPortAgreed = comPortRefused = false;
  replies = LineReplies{};
  failure = NetworkFailure::None;
  systemText[0] = '\0';
  SocketError error;
  const Connection connection =
      connectSocket(address.host, address.port, std::max<int32_t>(1, millisecondsUntil(deadline)),
                    cancelled, error);
  socket = connection.socket;
  if (socket == NoSocket) {
    std::snprintf(systemText, sizeof systemText, "%s", error.text);
    failure = failureOf(error.failure);
    return 1;
  }
  remoteHost = !connection.loopback;
  largestRoundTripMs = connection.roundTripMs;
  linkMeasured = telnet;  // the line settings' answers come from the far end
  return telnet ? setLine(deadline) : 0;
}

int32_t NetworkPort::fail(NetworkFailure cause) {
  failure = cause;
  close();
  return 1;
}

void NetworkPort::noteRoundTrip(Clock::time_point since) {
  const auto took = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - since).count();
  largestRoundTripMs = std::max(
      largestRoundTripMs, static_cast<int32_t>(std::min<long long>(took, ReplyWaitCeilingMs)));
  linkMeasured = true;
}

int32_t NetworkPort::awaitedReplyWaitMs() const {
  if (lateReply && readTimeoutMs >= ReadTimeoutMs) {
    return std::max(readTimeoutMs, ReplyWaitCeilingMs);
  }
  return replyWaitMs();
}

int32_t NetworkPort::replyWaitMs() const {
  if (readTimeoutMs < ReadTimeoutMs) return readTimeoutMs;
  if (!linkMeasured) return ReplyWaitCeilingMs;
  return std::min(readTimeoutMs + RoundTripFactor * largestRoundTripMs,
                  std::max(readTimeoutMs, ReplyWaitCeilingMs));
}

// A telnet server shows itself at once: ser2net opens with its own options. Nothing goes to a
// raw port's line before the server has shown that it speaks telnet, or has proved silent.
// A server whose first bytes are data, not telnet, is a raw port with a board that talks.
bool NetworkPort::awaitGreeting(Clock::time_point deadline, int32_t& result) {
  const Clock::time_point greetingEnd =
      std::min(deadline, Clock::now() + std::chrono::milliseconds(
                                            GreetingWaitMs + RoundTripFactor * largestRoundTripMs));
  bool dataCame = false;
  for (;;) {
    uint8_t ignored = 0;
    while (nextDataByte(ignored)) dataCame = true;
    if (telnetSeen) return true;
    // A server that sends without pause is read no longer than the wait.
    const Fill filled = Clock::now() < greetingEnd ? fillBefore(greetingEnd) : Fill::TimedOut;
    if (filled == Fill::Filled) continue;
    if (filled == Fill::Lost) result = fail(NetworkFailure::Closed);
    if (filled == Fill::Cancelled) result = fail(NetworkFailure::Cancelled);
    if (filled != Fill::TimedOut) return false;
    if (!dataCame) return true;
    result = fail(NetworkFailure::RawPort);
    return false;
  }
}

// Offers binary both ways and the com port option, then sets 4800 8N1 once the server takes
// the option, and waits for its answers. The modem lines (DTR, RTS) stay as the server has
// them: a server in front of a pseudo-terminal never answers their control.
int32_t NetworkPort::setLine(Clock::time_point deadline) {
  int32_t result = 1;
  if (!awaitGreeting(deadline, result)) return result;
  const Clock::time_point offered = Clock::now();
  const Clock::time_point answerEnd = std::min(
      deadline,
      offered + std::chrono::milliseconds(AnswerWaitMs + RoundTripFactor * largestRoundTripMs));
  if (!we[optionSlot(Binary)]) sendOption(Will, Binary);
  if (!they[optionSlot(Binary)]) sendOption(Do, Binary);
  if (!we[optionSlot(ComPort)]) sendOption(Will, ComPort);
  we[optionSlot(Binary)] = they[optionSlot(Binary)] = we[optionSlot(ComPort)] = true;
  bool settingsSent = false;
  Clock::time_point settingsSentAt;
  for (;;) {
    uint8_t ignored = 0;
    while (nextDataByte(ignored)) {
    }  // bytes the board sent before its line was set are noise
    if (comPortRefused) return fail(NetworkFailure::NoComPort);
    if (comPortAgreed && !settingsSent) {
      replies = LineReplies{};  // only the answers to these settings count
      settingsSent = sendRaw(LineSettings, sizeof LineSettings, deadline);
      if (!settingsSent) return fail(NetworkFailure::Closed);
      settingsSentAt = Clock::now();
    }
    if (settingsSent && replies.complete()) break;
    // A server that floods options is read no longer than the bound.
    if (telnetSeen && Clock::now() >= deadline) return fail(NetworkFailure::TimedOut);
    // No telnet at all: the options went to a raw port's line. A line end closes them there,
    // so that the board takes them for one bad line, not as the start of the next command.
    if (!telnetSeen && Clock::now() >= answerEnd) {
      const uint8_t lineEnd[] = {'\r', '\n'};
      sendRaw(lineEnd, sizeof lineEnd, Clock::now() + std::chrono::milliseconds(WriteSlackMs));
      // The board's answer to that line is read and dropped here, not left for the next job.
      const auto quiet =
          std::chrono::milliseconds(GreetingWaitMs + RoundTripFactor * largestRoundTripMs);
      while (fillBefore(std::min(deadline, Clock::now() + quiet)) == Fill::Filled) {
        receivedHead = receivedTail;
      }
      return fail(NetworkFailure::RawPort);
    }
    const Fill filled = fillBefore(telnetSeen ? deadline : answerEnd);
    if (filled == Fill::Lost) return fail(NetworkFailure::Closed);
    if (filled == Fill::Cancelled) return fail(NetworkFailure::Cancelled);
    if (filled == Fill::TimedOut && telnetSeen) return fail(NetworkFailure::TimedOut);
  }
  noteRoundTrip(settingsSentAt);
  const bool set = replies.baud == Baud && replies.dataSize == 8 && replies.parity == ParityNone &&
                   replies.stopSize == OneStopBit;
  return set ? 0 : fail(NetworkFailure::LineNotSet);
}

void NetworkPort::close() {
  closeSocket(socket);
  socket = NoSocket;
}

NetworkPort::Fill NetworkPort::fill(int32_t waitMs) {
  if (receivedHead < receivedTail) return Fill::Filled;
  receivedHead = receivedTail = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const long count = receiveSome(socket, received, sizeof received);
    if (count > 0) {
      receivedTail = static_cast<size_t>(count);
      return Fill::Filled;
    }
    if (count == 0 || count == SocketFailed) return Fill::Lost;
    const SocketWait waited = waitSocket(socket, false, millisecondsUntil(deadline));
    if (waited == SocketWait::Failed) return Fill::Lost;
    if (waited == SocketWait::TimedOut) return Fill::TimedOut;
  }
}

NetworkPort::Fill NetworkPort::fillBefore(Clock::time_point deadline) {
  for (;;) {
    if (cancelled.load()) return Fill::Cancelled;
    const int32_t left = millisecondsUntil(deadline);
    const Fill filled = fill(std::min(left, AbandonCheckMs));
    if (filled != Fill::TimedOut || left <= AbandonCheckMs) return filled;
  }
}

bool NetworkPort::nextDataByte(uint8_t& byte) {
  while (receivedHead < receivedTail) {
    const uint8_t b = received[receivedHead++];
    switch (decode) {
      case Decode::Data:
        if (telnet && b == Iac) {
          decode = Decode::Iac;
          continue;
        }
        // Without binary, the server sends a CR alone as CR NUL.
        if (telnet && !they[optionSlot(Binary)] && lastWasCr && b == 0) {
          lastWasCr = false;
          continue;
        }
        lastWasCr = b == '\r';
        byte = b;
        return true;
      case Decode::Iac:
        decode = Decode::Data;
        if (b == Iac) {  // an escaped 255 is data
          lastWasCr = false;
          byte = b;
          return true;
        }
        if (b >= Will && b <= Dont) {
          telnetSeen = true;
          optionVerb = b;
          decode = Decode::Option;
        } else if (b == Sb) {
          telnetSeen = true;
          subLength = 0;
          decode = Decode::Sub;
        }
        continue;  // NOP, go-ahead and the rest ask nothing of a client
      case Decode::Option:
        decode = Decode::Data;
        onOption(optionVerb, b);
        continue;
      case Decode::Sub:
        if (b == Iac) {
          decode = Decode::SubIac;
        } else if (subLength < sizeof sub) {
          sub[subLength++] = b;
        }
        continue;
      case Decode::SubIac:
        if (b == Iac) {
          if (subLength < sizeof sub) sub[subLength++] = b;
          decode = Decode::Sub;
        } else {
          if (b == Se) onSubnegotiation();
          decode = Decode::Data;  // anything but SE ends a broken subnegotiation unread
        }
        continue;
    }
  }
  return false;
}

// Agrees to binary, suppress-go-ahead and the com port option and refuses every other; answers
// only a change, so that two sides never echo each other's answers forever.
void NetworkPort::onOption(uint8_t verb, uint8_t option) {
  const int slot = optionSlot(option);
  switch (verb) {
    case Do:
      if (option == ComPort) comPortAgreed = true;
      if (slot < 0) {
        sendOption(Wont, option);
      } else if (!we[slot]) {
        we[slot] = true;
        sendOption(Will, option);
      }
      break;
    case Dont:
      if (option == ComPort) comPortRefused = true;
      if (slot >= 0 && we[slot]) {
        we[slot] = false;
        sendOption(Wont, option);
      }
      break;
    case Will:
      if (slot < 0 || option == ComPort) {  // the server's own com port option is not ours to use
        sendOption(Dont, option);
      } else if (!they[slot]) {
        they[slot] = true;
        sendOption(Do, option);
      }
      break;
    case Wont:
      if (slot >= 0 && they[slot]) {
        they[slot] = false;
        sendOption(Dont, option);
      }
      break;
    default:
      break;
  }
}

void NetworkPort::onSubnegotiation() {
  if (subLength < 3 || sub[0] != ComPort) return;
  const uint8_t* value = sub + 2;
  switch (sub[1]) {
    case ServerReply + SetBaudRate:
      if (subLength >= 6) {
        replies.baud = (long{value[0]} << 24) | (long{value[1]} << 16) | (long{value[2]} << 8) |
                       long{value[3]};
      }
      break;
    case ServerReply + SetDataSize:
      replies.dataSize = value[0];
      break;
    case ServerReply + SetParity:
      replies.parity = value[0];
      break;
    case ServerReply + SetStopSize:
      replies.stopSize = value[0];
      break;
    default:
      break;  // purge answers, line and modem state notices: nothing to act on
  }
}

ReadOutcome NetworkPort::readByte(int32_t waitMs, uint8_t& byte) {
  // The link's cost is waited for once a reply: its other bytes follow the first at wire speed.
  const int32_t wait = waitMs != PortReadTimeout ? waitMs
                       : replyAwaited            ? awaitedReplyWaitMs()
                                                 : readTimeoutMs;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait);
  for (bool looked = false;; looked = true) {
    if (nextDataByte(byte)) {
      if (!replyAwaited) return ReadOutcome::Byte;
      // A line end late behind the last reply's CR, split off on the way: not this reply.
      if (byte == '\r' || byte == '\n') continue;
      replyAwaited = false;
      ++answeredReplies;
      // A late reply's wait is the board's work, not the link's.
      if (!lateReply) noteRoundTrip(lastWrite);
      return ReadOutcome::Byte;
    }
    const int32_t left = millisecondsUntil(deadline);
    if (looked && left == 0) return ReadOutcome::TimedOut;  // only commands came in the time
    const Fill filled = fill(left);
    if (filled == Fill::Lost) return ReadOutcome::Failed;
    if (filled == Fill::TimedOut) return ReadOutcome::TimedOut;
  }
}

bool NetworkPort::sendQueued(Clock::time_point deadline) {
  while (queuedLength > 0) {
    const long count = sendSome(socket, queued, queuedLength);
    if (count > 0) {
      queuedLength -= static_cast<size_t>(count);
      std::memmove(queued, queued + count, queuedLength);
      continue;
    }
    if (count == SocketFailed) return false;
    if (waitSocket(socket, true, millisecondsUntil(deadline)) != SocketWait::Ready) return false;
  }
  return true;
}

bool NetworkPort::sendRaw(const uint8_t* data, size_t length, Clock::time_point deadline) {
  if (!sendQueued(deadline)) return false;
  for (size_t done = 0; done < length;) {
    const long count = sendSome(socket, data + done, length - done);
    if (count > 0) {
      done += static_cast<size_t>(count);
      continue;
    }
    if (count == SocketFailed) return false;
    if (waitSocket(socket, true, millisecondsUntil(deadline)) != SocketWait::Ready) return false;
  }
  return true;
}

void NetworkPort::sendOption(uint8_t verb, uint8_t option) {
  const uint8_t command[] = {Iac, verb, option};
  if (queuedLength + sizeof command > sizeof queued) return;  // the server reads nothing
  std::memcpy(queued + queuedLength, command, sizeof command);
  queuedLength += sizeof command;
  sendQueued(Clock::now());
}

bool NetworkPort::closedAfterFirstReply() {
  if (socket == NoSocket) return failure == NetworkFailure::Closed;
  if (answeredReplies > 1) return false;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ClosedLookMs);
  for (;;) {
    receivedHead = receivedTail;  // the rest of that line, and whatever follows it
    const Fill filled = fill(millisecondsUntil(end));
    if (filled == Fill::Lost) {
      close();
      failure = NetworkFailure::Closed;
      return true;
    }
    if (filled != Fill::Filled) return false;
  }
}

bool NetworkPort::sendData(const uint8_t* data, uint32_t length) {
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(wireTimeMs(length) + WriteSlackMs);
  // Telnet doubles each 255 of the data; a chunk holds the escaped bytes of half its size.
  uint8_t chunk[256];
  size_t used = 0;
  for (uint32_t i = 0; i < length; ++i) {
    chunk[used++] = data[i];
    if (telnet && data[i] == Iac) chunk[used++] = Iac;
    if (used >= sizeof chunk - 1 || i + 1 == length) {
      if (!sendRaw(chunk, used, deadline)) return false;
      used = 0;
    }
  }
  return true;
}

bool NetworkPort::write(const uint8_t* data, uint32_t length) {
  lateReply = lateReplyNext;
  lateReplyNext = false;
  if (!sendData(data, length)) return false;
  lastWrite = Clock::now();
  replyAwaited = true;
  return true;
}

void NetworkPort::requestPurge() {
  if (!telnet || !comPortAgreed) return;
  const uint8_t purge[] = {Iac, Sb, ComPort, PurgeData, PurgeReceived, Iac, Se};
  sendRaw(purge, sizeof purge, Clock::now() + std::chrono::milliseconds(WriteSlackMs));
}
