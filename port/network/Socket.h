// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// The few socket calls the network port needs, one file per system (BSD sockets, Winsock).
// Every socket is non-blocking; the waits take their bounds from the caller.

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle NoSocket = -1;

enum class SocketFailure { None, NameNotFound, Refused, NoRoute, TimedOut, Other };

struct SocketError {
  SocketFailure failure = SocketFailure::None;
  long systemCode = 0;  // errno, WSAGetLastError or a getaddrinfo code
  char text[128] = {};  // the system's own words, for Other
};

// Resolves host and connects to port, trying each address of the name in turn, all within
// timeoutMs. loopback tells whether the peer is this machine. NoSocket with error on failure.
SocketHandle connectSocket(const char* host, const char* port, int32_t timeoutMs, bool& loopback,
                           SocketError& error);
void closeSocket(SocketHandle socket);

enum class SocketWait { Ready, TimedOut, Failed };
// Waits up to timeoutMs (0: only looks) until the socket can be read, or written.
SocketWait waitSocket(SocketHandle socket, bool forWriting, int32_t timeoutMs);

// Non-blocking transfers: the count moved; 0 from receiveSome when the peer closed;
// SocketWouldBlock when nothing could move now; SocketFailed on an error.
inline constexpr long SocketWouldBlock = -1;
inline constexpr long SocketFailed = -2;
long receiveSome(SocketHandle socket, uint8_t* data, size_t length);
long sendSome(SocketHandle socket, const uint8_t* data, size_t length);
