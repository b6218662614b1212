// SPDX-License-Identifier: GPL-3.0-or-later
// Sockets on Windows: Winsock 2, non-blocking, waits in select().

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "port/PortTiming.h"
#include "port/network/Socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// SIO_TCP_SET_ACK_FREQUENCY of mstcpip.h, which does not build on its own.
constexpr DWORD SetAckFrequency = _WSAIOW(IOC_VENDOR, 23);

// Winsock is started once for the process and left running until it ends.
bool startWinsock() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

void keepError(SocketError& error, int code) {
  error.systemCode = code;
  switch (code) {
    case WSAECONNREFUSED:
      error.failure = SocketFailure::Refused;
      break;
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAEHOSTDOWN:
    case WSAENETDOWN:
      error.failure = SocketFailure::NoRoute;
      break;
    case WSAETIMEDOUT:
      error.failure = SocketFailure::TimedOut;
      break;
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSATRY_AGAIN:
    case WSANO_RECOVERY:
      error.failure = SocketFailure::NameNotFound;
      break;
    default:
      error.failure = SocketFailure::Other;
      break;
  }
  DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 0, error.text, sizeof error.text, nullptr);
  while (length > 0 && std::strchr(". \r\n", error.text[length - 1]) != nullptr) {
    error.text[--length] = '\0';
  }
  if (length == 0) std::snprintf(error.text, sizeof error.text, "error %d", code);
}

bool isLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
    return std::memcmp(&v6->sin6_addr, &loopback, sizeof loopback) == 0;
  }
  return false;
}

// Waits in select() for the socket; a failed connect shows in the exception set.
int selectOn(SOCKET socket, bool forWriting, int32_t timeoutMs, bool& failed) {
  fd_set ready;
  fd_set broken;
  FD_ZERO(&ready);
  FD_ZERO(&broken);
  FD_SET(socket, &ready);
  FD_SET(socket, &broken);
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int count =
      select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr, &broken, &wait);
  failed = count == SOCKET_ERROR || FD_ISSET(socket, &broken);
  return count;
}

SOCKET connectOne(const addrinfo& candidate, Clock::time_point deadline, SocketError& error) {
  SOCKET socket = ::socket(candidate.ai_family, candidate.ai_socktype, candidate.ai_protocol);
  if (socket == INVALID_SOCKET) {
    keepError(error, WSAGetLastError());
    return INVALID_SOCKET;
  }
  u_long nonBlocking = 1;
  ioctlsocket(socket, FIONBIO, &nonBlocking);
  if (::connect(socket, candidate.ai_addr, static_cast<int>(candidate.ai_addrlen)) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    keepError(error, WSAGetLastError());
    closesocket(socket);
    return INVALID_SOCKET;
  }
  bool failed = false;
  const int count = selectOn(socket, true, millisecondsUntil(deadline), failed);
  if (count == 0) {
    keepError(error, WSAETIMEDOUT);
    closesocket(socket);
    return INVALID_SOCKET;
  }
  int code = 0;
  int length = sizeof code;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &length) != 0) {
    code = WSAGetLastError();
  }
  if (failed && code == 0) code = WSAECONNREFUSED;
  if (code != 0) {
    keepError(error, code);
    closesocket(socket);
    return INVALID_SOCKET;
  }
  // One command line is a few bytes; Nagle's wait for more would cost a round trip each.
  BOOL on = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // Every segment acknowledged at once: a server that sends a reply byte by byte under Nagle's
  // algorithm waits for each ACK, which Windows holds back for up to 200 ms. Where the system
  // does not offer it, nothing changes.
  DWORD everySegment = 1;
  DWORD returned = 0;
  WSAIoctl(socket, SetAckFrequency, &everySegment, sizeof everySegment, nullptr, 0, &returned,
           nullptr, nullptr);
  return socket;
}

}  // namespace

SocketHandle connectSocket(const char* host, const char* port, int32_t timeoutMs, bool& loopback,
                           SocketError& error) {
  if (!startWinsock()) {
    keepError(error, WSASYSNOTREADY);
    return NoSocket;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int resolved = getaddrinfo(host, port, &hints, &found);
  if (resolved != 0) {
    keepError(error, resolved);
    return NoSocket;
  }
  SocketHandle connected = NoSocket;
  for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
    const SOCKET socket = connectOne(*candidate, deadline, error);
    if (socket != INVALID_SOCKET) {
      loopback = isLoopback(candidate->ai_addr);
      connected = static_cast<SocketHandle>(socket);
      break;
    }
    if (error.failure == SocketFailure::TimedOut) break;  // the whole time is used up
  }
  freeaddrinfo(found);
  return connected;
}

void closeSocket(SocketHandle socket) {
  if (socket != NoSocket) closesocket(static_cast<SOCKET>(socket));
}

SocketWait waitSocket(SocketHandle socket, bool forWriting, int32_t timeoutMs) {
  bool failed = false;
  const int count = selectOn(static_cast<SOCKET>(socket), forWriting, timeoutMs, failed);
  if (count == SOCKET_ERROR) return SocketWait::Failed;
  return count == 0 ? SocketWait::TimedOut : SocketWait::Ready;
}

long receiveSome(SocketHandle socket, uint8_t* data, size_t length) {
  const int count = ::recv(static_cast<SOCKET>(socket), reinterpret_cast<char*>(data),
                           static_cast<int>(length), 0);
  if (count >= 0) return count;
  return WSAGetLastError() == WSAEWOULDBLOCK ? SocketWouldBlock : SocketFailed;
}

long sendSome(SocketHandle socket, const uint8_t* data, size_t length) {
  const int count = ::send(static_cast<SOCKET>(socket), reinterpret_cast<const char*>(data),
                           static_cast<int>(length), 0);
  if (count >= 0) return count;
  return WSAGetLastError() == WSAEWOULDBLOCK ? SocketWouldBlock : SocketFailed;
}
