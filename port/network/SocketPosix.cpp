// SPDX-License-Identifier: GPL-3.0-or-later
// Sockets on POSIX: the calls of SocketSystem.h and the transfers.

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "port/PortTiming.h"
#include "port/network/SocketSystem.h"

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace {

constexpr SystemErrorClass ErrorClasses[] = {
    {ECONNREFUSED, SocketFailure::Refused}, {EHOSTUNREACH, SocketFailure::NoRoute},
    {ENETUNREACH, SocketFailure::NoRoute},  {EHOSTDOWN, SocketFailure::NoRoute},
    {ENETDOWN, SocketFailure::NoRoute},     {ETIMEDOUT, SocketFailure::TimedOut},
};

#ifdef SO_NOSIGPIPE
// macOS has no MSG_NOSIGNAL: there the socket itself is told not to raise SIGPIPE.
void keepSignalOff(int fd) {
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
}
#else
void keepSignalOff(int) {}
#endif

#ifdef TCP_QUICKACK
// A server that sends a reply byte by byte with Nagle's algorithm on waits for our ACK before
// each next byte; the kernel would hold that ACK back for up to 40 ms. Linux forgets the
// setting after a while, so it is set after every read.
void acknowledgeAtOnce(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}
#else
void acknowledgeAtOnce(int) {}
#endif

}  // namespace

bool startSockets() {
  return true;
}

SocketHandle beginConnect(const addrinfo& candidate, long& code) {
  const int fd = ::socket(candidate.ai_family, candidate.ai_socktype, candidate.ai_protocol);
  if (fd < 0) {
    code = errno;
    return NoSocket;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  keepSignalOff(fd);
  if (::connect(fd, candidate.ai_addr, candidate.ai_addrlen) != 0 && errno != EINPROGRESS) {
    code = errno;
    ::close(fd);
    return NoSocket;
  }
  return fd;
}

SocketWait waitConnect(SocketHandle socket, int32_t timeoutMs, long& code) {
  pollfd watched{static_cast<int>(socket), POLLOUT, 0};
  const int ready = poll(&watched, 1, timeoutMs);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return SocketWait::TimedOut;
  if (ready < 0) {
    code = errno;
    return SocketWait::Failed;
  }
  int result = 0;
  socklen_t length = sizeof result;
  code = getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_ERROR, &result, &length) != 0 ? errno
                                                                                           : result;
  return SocketWait::Ready;
}

void tuneConnected(SocketHandle socket) {
  int on = 1;
  setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

std::span<const SystemErrorClass> systemErrorClasses() {
  return ErrorClasses;
}

void describeSystemError(long code, char* text, size_t capacity) {
  std::snprintf(text, capacity, "%s",
                std::generic_category().message(static_cast<int>(code)).c_str());
}

void keepLookupError(SocketError& error, int code) {
  if (code == EAI_SYSTEM) return keepSocketError(error, errno);
  error.systemCode = code;
  error.failure = code == EAI_NONAME || code == EAI_AGAIN || code == EAI_FAIL
                      ? SocketFailure::NameNotFound
                      : SocketFailure::Other;
  std::snprintf(error.text, sizeof error.text, "%s", gai_strerror(code));
}

void closeSocket(SocketHandle socket) {
  if (socket != NoSocket) ::close(static_cast<int>(socket));
}

SocketWait waitSocket(SocketHandle socket, bool forWriting, int32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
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
  acknowledgeAtOnce(static_cast<int>(socket));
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
