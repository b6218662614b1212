// SPDX-License-Identifier: GPL-3.0-or-later
// The name lookup with a bound. getaddrinfo itself waits as long as the resolver's configuration
// says (10 s a name server by default) and cannot be stopped. On glibc, getaddrinfo_a runs the
// same lookup in the background and can be waited for with a time-out and cancelled. Elsewhere
// (Windows, macOS, musl), and under ThreadSanitizer, which cannot see glibc's own locking, a
// thread of ours runs getaddrinfo and the caller waits for it with a deadline; a lookup left
// behind ends in its thread, which frees what it found.
#include "port/network/NameLookup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "port/PortTiming.h"

#if defined(__GLIBC__) && !defined(__SANITIZE_THREAD__)
#define QUORVANE_GETADDRINFO_A 1
#endif
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#undef QUORVANE_GETADDRINFO_A
#endif
#endif

#ifdef QUORVANE_GETADDRINFO_A
#include <mutex>
#include <vector>
#else
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#endif

namespace {

using Clock = std::chrono::steady_clock;

addrinfo streamHints() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  return hints;
}

// Why the wait ended before the resolver did, in error.
void keepUnfinished(const CancelFlag& cancelled, SocketError& error) {
  if (cancelled.load()) {
    error.failure = SocketFailure::Cancelled;
    std::snprintf(error.text, sizeof error.text, "%s", "cancelled");
  } else {
    error.failure = SocketFailure::TimedOut;
    std::snprintf(error.text, sizeof error.text, "%s", "timed out");
  }
}

// The next wait: until deadline, but at most AbandonCheckMs; 0 once the wait is over.
int32_t nextWaitMs(Clock::time_point deadline, const CancelFlag& cancelled) {
  if (cancelled.load()) return 0;
  return std::min<int32_t>(millisecondsUntil(deadline), AbandonCheckMs);
}

#ifdef QUORVANE_GETADDRINFO_A

// One background lookup; it must stay in place until the resolver has finished with it.
struct Request {
  char host[256] = {};
  char port[8] = {};
  addrinfo hints = streamHints();
  gaicb block{};
};

// Lookups given up while the resolver still worked on them, freed once it has finished.
std::mutex leftLock;
std::vector<Request*> left;

void freeFinished() {
  std::lock_guard lock(leftLock);
  std::erase_if(left, [](Request* request) {
    if (gai_error(&request->block) == EAI_INPROGRESS) return false;
    if (request->block.ar_result != nullptr) freeaddrinfo(request->block.ar_result);
    delete request;
    return true;
  });
}

}  // namespace

addrinfo* lookUpName(const char* host, const char* port, Clock::time_point deadline,
                     const CancelFlag& cancelled, SocketError& error) {
  freeFinished();
  auto* request = new Request;
  std::snprintf(request->host, sizeof request->host, "%s", host);
  std::snprintf(request->port, sizeof request->port, "%s", port);
  request->block.ar_name = request->host;
  request->block.ar_service = request->port;
  request->block.ar_request = &request->hints;
  gaicb* list[] = {&request->block};
  int code = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
  if (code == 0) {
    while ((code = gai_error(&request->block)) == EAI_INPROGRESS) {
      const int32_t waitMs = nextWaitMs(deadline, cancelled);
      if (waitMs == 0) break;
      const timespec wait{waitMs / 1000, (waitMs % 1000) * 1000000L};
      gai_suspend(list, 1, &wait);
    }
  }
  if (code == EAI_INPROGRESS && gai_cancel(&request->block) != EAI_CANCELED) {
    keepUnfinished(cancelled, error);
    std::lock_guard lock(leftLock);
    left.push_back(request);
    return nullptr;
  }
  if (code == EAI_INPROGRESS || code == EAI_CANCELED) {
    keepUnfinished(cancelled, error);
    delete request;
    return nullptr;
  }
  addrinfo* found = request->block.ar_result;
  delete request;
  if (code != 0) {
    if (found != nullptr) freeaddrinfo(found);
    keepLookupError(error, code);
    return nullptr;
  }
  return found;
}

#else

// One lookup, shared by its thread and the caller, which may give it up.
struct Lookup {
  std::string host;
  std::string port;
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  bool givenUp = false;
  int code = 0;
  addrinfo* found = nullptr;
};

}  // namespace

addrinfo* lookUpName(const char* host, const char* port, Clock::time_point deadline,
                     const CancelFlag& cancelled, SocketError& error) {
  auto lookup = std::make_shared<Lookup>();
  lookup->host = host;
  lookup->port = port;
  try {
    std::thread([lookup] {
      const addrinfo hints = streamHints();
      addrinfo* found = nullptr;
      const int code = getaddrinfo(lookup->host.c_str(), lookup->port.c_str(), &hints, &found);
      std::lock_guard lock(lookup->lock);
      if (lookup->givenUp) {
        if (found != nullptr) freeaddrinfo(found);
      } else {
        lookup->found = found;
        lookup->code = code;
      }
      lookup->done = true;
      lookup->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    error.failure = SocketFailure::Other;
    std::snprintf(error.text, sizeof error.text, "%s", "no thread for the name lookup");
    return nullptr;
  }
  std::unique_lock lock(lookup->lock);
  while (!lookup->done) {
    const int32_t waitMs = nextWaitMs(deadline, cancelled);
    if (waitMs == 0) break;
    lookup->finished.wait_for(lock, std::chrono::milliseconds(waitMs));
  }
  if (!lookup->done) {
    lookup->givenUp = true;
    keepUnfinished(cancelled, error);
    return nullptr;
  }
  if (lookup->code != 0) {
    if (lookup->found != nullptr) freeaddrinfo(lookup->found);
    keepLookupError(error, lookup->code);
    return nullptr;
  }
  return lookup->found;
}

#endif
