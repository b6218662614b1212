// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The few socket calls the network port needs. Socket.cpp holds what every system shares (the
// connect loop, which addresses are this machine, the name lookup's bound); SocketSystem.h is
// the small part each system has in a file of its own (BSD sockets, Winsock).
// Every socket is non-blocking; the waits take their bounds from the caller.

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle NoSocket = -1;

enum class SocketFailure { None, NameNotFound, Refused, NoRoute, TimedOut, Cancelled, Other };

struct SocketError {
  SocketFailure failure = SocketFailure::None;
  long systemCode = 0;  // errno, WSAGetLastError or a getaddrinfo code
  char text[128] = {};  // the system's own words, for Other
};

struct Connection {
  SocketHandle socket = NoSocket;
  bool loopback = false;    // the peer is this machine
  int32_t roundTripMs = 0;  // what the connect itself took: one round trip to the peer
};

// Raised by the port's owner when the program quits: a connect or name lookup under way, and
// every one after, gives up within AbandonCheckMs (SocketFailure::Cancelled). Each port has its
// own, so a quit in one place never stops the connects of another.
using CancelFlag = std::atomic<bool>;
// The longest a wait of a connect or a lookup runs before it looks at its CancelFlag.
inline constexpr int32_t AbandonCheckMs = 50;

// Resolves host and connects to port, trying each address of the name in turn, all within
// timeoutMs. A socket of NoSocket with error on failure.
Connection connectSocket(const char* host, const char* port, int32_t timeoutMs,
                         const CancelFlag& cancelled, SocketError& error);
void closeSocket(SocketHandle socket);

// The loopback addresses: 127.0.0.0/8, ::1, and both as IPv4-mapped IPv6 (::ffff:127.0.0.1).
// address is a sockaddr_in or sockaddr_in6.
bool isLoopbackAddress(const void* address);
// 0.0.0.0, ::, and ::ffff:0.0.0.0: "any address" to a listener, no peer to connect to.
bool isUnspecifiedAddress(const void* address);

enum class SocketWait { Ready, TimedOut, Failed };
// Waits up to timeoutMs (0: only looks) until the socket can be read, or written.
SocketWait waitSocket(SocketHandle socket, bool forWriting, int32_t timeoutMs);

// Non-blocking transfers: the count moved; 0 from receiveSome when the peer closed;
// SocketWouldBlock when nothing could move now; SocketFailed on an error.
inline constexpr long SocketWouldBlock = -1;
inline constexpr long SocketFailed = -2;
long receiveSome(SocketHandle socket, uint8_t* data, size_t length);
long sendSome(SocketHandle socket, const uint8_t* data, size_t length);
