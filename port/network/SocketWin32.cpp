// SPDX-License-Identifier: GPL-3.0-or-later
// Sockets on Windows: Winsock 2, non-blocking, waits in select(); the calls of SocketSystem.h
// and the transfers.

#include <chrono>
#include <cstdio>
#include <cstring>

#include "port/PortTiming.h"
#include "port/network/SocketSystem.h"

namespace {

// SIO_TCP_SET_ACK_FREQUENCY of mstcpip.h, which does not build on its own.
constexpr DWORD SetAckFrequency = _WSAIOW(IOC_VENDOR, 23);

constexpr SystemErrorClass ErrorClasses[] = {
    {WSAECONNREFUSED, SocketFailure::Refused},
    {WSAEHOSTUNREACH, SocketFailure::NoRoute},
    {WSAENETUNREACH, SocketFailure::NoRoute},
    {WSAEHOSTDOWN, SocketFailure::NoRoute},
    {WSAENETDOWN, SocketFailure::NoRoute},
    {WSAETIMEDOUT, SocketFailure::TimedOut},
    {WSAHOST_NOT_FOUND, SocketFailure::NameNotFound},
    {WSANO_DATA, SocketFailure::NameNotFound},
    {WSATRY_AGAIN, SocketFailure::NameNotFound},
    {WSANO_RECOVERY, SocketFailure::NameNotFound},
};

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

}  // namespace

// Started once for the process and left running until it ends.
bool startSockets() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

SocketHandle beginConnect(const addrinfo& candidate, long& code) {
  const SOCKET socket = ::socket(candidate.ai_family, candidate.ai_socktype, candidate.ai_protocol);
  if (socket == INVALID_SOCKET) {
    code = WSAGetLastError();
    return NoSocket;
  }
  u_long nonBlocking = 1;
  ioctlsocket(socket, FIONBIO, &nonBlocking);
  if (::connect(socket, candidate.ai_addr, static_cast<int>(candidate.ai_addrlen)) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    code = WSAGetLastError();
    closesocket(socket);
    return NoSocket;
  }
  return static_cast<SocketHandle>(socket);
}

SocketWait waitConnect(SocketHandle socket, int32_t timeoutMs, long& code) {
  bool failed = false;
  const int count = selectOn(static_cast<SOCKET>(socket), true, timeoutMs, failed);
  if (count == 0) return SocketWait::TimedOut;
  if (count == SOCKET_ERROR) {
    code = WSAGetLastError();
    return SocketWait::Failed;
  }
  int result = 0;
  int length = sizeof result;
  if (getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_ERROR,
                 reinterpret_cast<char*>(&result), &length) != 0) {
    result = WSAGetLastError();
  }
  if (failed && result == 0) result = WSAECONNREFUSED;
  code = result;
  return SocketWait::Ready;
}

void tuneConnected(SocketHandle handle) {
  const SOCKET socket = static_cast<SOCKET>(handle);
  BOOL on = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // Every segment acknowledged at once: a server that sends a reply byte by byte under Nagle's
  // algorithm waits for each ACK, which Windows holds back for up to 200 ms. Where the system
  // does not offer it, nothing changes.
  DWORD everySegment = 1;
  DWORD returned = 0;
  WSAIoctl(socket, SetAckFrequency, &everySegment, sizeof everySegment, nullptr, 0, &returned,
           nullptr, nullptr);
}

std::span<const SystemErrorClass> systemErrorClasses() {
  return ErrorClasses;
}

void describeSystemError(long code, char* text, size_t capacity) {
  DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 0, text, static_cast<DWORD>(capacity), nullptr);
  while (length > 0 && std::strchr(". \r\n", text[length - 1]) != nullptr) text[--length] = '\0';
  if (length == 0) std::snprintf(text, capacity, "error %ld", code);
}

// getaddrinfo gives Winsock's own codes.
void keepLookupError(SocketError& error, int code) {
  keepSocketError(error, code);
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
