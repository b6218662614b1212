// SPDX-License-Identifier: GPL-3.0-or-later
// What every system shares of the sockets: the connect loop, the loopback rule, the errors.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "port/PortTiming.h"
#include "port/network/NameLookup.h"
#include "port/network/SocketSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

// The IPv4 address inside an IPv6 one that maps it (::ffff:a.b.c.d), or nullptr.
const uint8_t* mappedIpv4(const uint8_t* v6) {
  static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::memcmp(v6, prefix, sizeof prefix) == 0 ? v6 + 12 : nullptr;
}

// The address's bytes, network order: 4 for IPv4, 16 for IPv6, else none.
std::span<const uint8_t> addressBytes(const void* address) {
  const auto* generic = static_cast<const sockaddr*>(address);
  if (generic->sa_family == AF_INET) {
    const auto* v4 = static_cast<const sockaddr_in*>(address);
    return {reinterpret_cast<const uint8_t*>(&v4->sin_addr), 4};
  }
  if (generic->sa_family == AF_INET6) {
    const auto* v6 = static_cast<const sockaddr_in6*>(address);
    return {reinterpret_cast<const uint8_t*>(&v6->sin6_addr), 16};
  }
  return {};
}

// One address: a non-blocking connect that waits at most until deadline; its round trip in
// roundTripMs.
SocketHandle connectOne(const addrinfo& candidate, Clock::time_point deadline, int32_t& roundTripMs,
                        const CancelFlag& cancelled, SocketError& error) {
  const Clock::time_point begun = Clock::now();
  long code = 0;
  const SocketHandle socket = beginConnect(candidate, code);
  if (socket == NoSocket) {
    keepSocketError(error, code);
    return NoSocket;
  }
  for (;;) {
    if (cancelled.load()) {
      error.failure = SocketFailure::Cancelled;
      break;
    }
    const int32_t left = millisecondsUntil(deadline);
    if (left == 0) {
      error.failure = SocketFailure::TimedOut;
      break;
    }
    const SocketWait waited = waitConnect(socket, std::min(left, AbandonCheckMs), code);
    if (waited == SocketWait::TimedOut) continue;
    if (waited == SocketWait::Ready && code == 0) {
      tuneConnected(socket);
      roundTripMs = static_cast<int32_t>(
          std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - begun).count());
      return socket;
    }
    keepSocketError(error, code);
    break;
  }
  closeSocket(socket);
  return NoSocket;
}

}  // namespace

bool isLoopbackAddress(const void* address) {
  const std::span<const uint8_t> bytes = addressBytes(address);
  if (bytes.size() == 4) return bytes[0] == 127;
  if (bytes.size() != 16) return false;
  if (const uint8_t* v4 = mappedIpv4(bytes.data())) return v4[0] == 127;
  return std::all_of(bytes.begin(), bytes.end() - 1, [](uint8_t b) { return b == 0; }) &&
         bytes[15] == 1;
}

bool isUnspecifiedAddress(const void* address) {
  std::span<const uint8_t> bytes = addressBytes(address);
  if (bytes.size() == 16) {
    if (const uint8_t* v4 = mappedIpv4(bytes.data())) bytes = {v4, 4};
  }
  return !bytes.empty() &&
         std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

void keepSocketError(SocketError& error, long code) {
  error.systemCode = code;
  error.failure = SocketFailure::Other;
  for (const SystemErrorClass& known : systemErrorClasses()) {
    if (known.code == code) error.failure = known.failure;
  }
  describeSystemError(code, error.text, sizeof error.text);
}

Connection connectSocket(const char* host, const char* port, int32_t timeoutMs,
                         const CancelFlag& cancelled, SocketError& error) {
  Connection connection;
  if (!startSockets()) {
    error.failure = SocketFailure::Other;
    std::snprintf(error.text, sizeof error.text, "%s", "the system's sockets did not start");
    return connection;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo* found = lookUpName(host, port, deadline, cancelled, error);
  if (found == nullptr) return connection;
  error.failure = SocketFailure::NoRoute;  // stays when every address is "any address"
  for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
    if (isUnspecifiedAddress(candidate->ai_addr)) continue;
    connection.socket = connectOne(*candidate, deadline, connection.roundTripMs, cancelled, error);
    if (connection.socket != NoSocket) {
      connection.loopback = isLoopbackAddress(candidate->ai_addr);
      break;
    }
    // The whole time is used up, or the program quits.
    if (error.failure == SocketFailure::TimedOut || error.failure == SocketFailure::Cancelled) {
      break;
    }
  }
  freeaddrinfo(found);
  return connection;
}
