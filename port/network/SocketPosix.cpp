// SPDX-License-Identifier: GPL-3.0-or-later
// Sockets on POSIX.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "port/PortTiming.h"
#include "port/network/Socket.h"

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace {

using Clock = std::chrono::steady_clock;

void keepError(SocketError& error, int code) {
  error.systemCode = code;
  switch (code) {
    case ECONNREFUSED:
      error.failure = SocketFailure::Refused;
      break;
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
      error.failure = SocketFailure::NoRoute;
      break;
    case ETIMEDOUT:
      error.failure = SocketFailure::TimedOut;
      break;
    default:
      error.failure = SocketFailure::Other;
      break;
  }
  std::snprintf(error.text, sizeof error.text, "%s", std::generic_category().message(code).c_str());
}

bool isLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr) != 0;
  }
  return false;
}

// One address: a non-blocking connect that waits at most until deadline.
int connectOne(const addrinfo& candidate, Clock::time_point deadline, SocketError& error) {
  int fd = ::socket(candidate.ai_family, candidate.ai_socktype, candidate.ai_protocol);
  if (fd < 0) {
    keepError(error, errno);
    return -1;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
#ifdef SO_NOSIGPIPE  // macOS: no MSG_NOSIGNAL, the socket itself says it
  int noSignal = 1;
  setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &noSignal, sizeof noSignal);
#endif
  if (::connect(fd, candidate.ai_addr, candidate.ai_addrlen) != 0 && errno != EINPROGRESS) {
    keepError(error, errno);
    ::close(fd);
    return -1;
  }
  for (;;) {
    const int32_t left = millisecondsUntil(deadline);
    if (left == 0) {
      keepError(error, ETIMEDOUT);
      ::close(fd);
      return -1;
    }
    pollfd watched{fd, POLLOUT, 0};
    const int ready = poll(&watched, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) break;
    if (ready < 0) {
      keepError(error, errno);
      ::close(fd);
      return -1;
    }
  }
  int code = 0;
  socklen_t length = sizeof code;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0) code = errno;
  if (code != 0) {
    keepError(error, code);
    ::close(fd);
    return -1;
  }
  // One command line is a few bytes; Nagle's wait for more would cost a round trip each.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

SocketHandle connectSocket(const char* host, const char* port, int32_t timeoutMs, bool& loopback,
                           SocketError& error) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int resolved = getaddrinfo(host, port, &hints, &found);
  if (resolved != 0) {
    error.systemCode = resolved;
    if (resolved == EAI_SYSTEM) {
      keepError(error, errno);
    } else {
      error.failure = resolved == EAI_NONAME || resolved == EAI_AGAIN || resolved == EAI_FAIL
                          ? SocketFailure::NameNotFound
                          : SocketFailure::Other;
      std::snprintf(error.text, sizeof error.text, "%s", gai_strerror(resolved));
    }
    return NoSocket;
  }
  SocketHandle connected = NoSocket;
  for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
    const int fd = connectOne(*candidate, deadline, error);
    if (fd >= 0) {
      loopback = isLoopback(candidate->ai_addr);
      connected = fd;
      break;
    }
    if (error.failure == SocketFailure::TimedOut) break;  // the whole time is used up
  }
  freeaddrinfo(found);
  return connected;
}

void closeSocket(SocketHandle socket) {
  if (socket != NoSocket) ::close(static_cast<int>(socket));
}

SocketWait waitSocket(SocketHandle socket, bool forWriting, int32_t timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd watched{static_cast<int>(socket), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    const int ready = poll(&watched, 1, millisecondsUntil(deadline));
    if (ready > 0) return SocketWait::Ready;  // an error or hang-up shows in the next transfer
    if (ready == 0) return SocketWait::TimedOut;
    if (errno != EINTR) return SocketWait::Failed;
  }
}

long receiveSome(SocketHandle socket, uint8_t* data, size_t length) {
  const ssize_t count = ::recv(static_cast<int>(socket), data, length, 0);
#ifdef TCP_QUICKACK
  // A server that sends a reply byte by byte with Nagle's algorithm on waits for our ACK before
  // each next byte; the kernel would hold that ACK back for up to 40 ms. Linux forgets the
  // setting after a while, so it is set after every read.
  int on = 1;
  setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
  if (count >= 0) return static_cast<long>(count);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? SocketWouldBlock
                                                                   : SocketFailed;
}

long sendSome(SocketHandle socket, const uint8_t* data, size_t length) {
  // A peer that has gone must fail the write, not raise SIGPIPE.
  const ssize_t count = ::send(static_cast<int>(socket), data, length, MSG_NOSIGNAL);
  if (count >= 0) return static_cast<long>(count);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? SocketWouldBlock
                                                                   : SocketFailed;
}
