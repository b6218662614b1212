// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/port/network/LoopbackListener.h"

// A link with a delay, in user space: listens on loopback and passes each connection on to a
// port on loopback, holding what goes each way for a time drawn from that direction's range
// (the order of the bytes kept, as TCP keeps it). The connect itself is answered at once, as an
// SSH tunnel's near end answers it. Shaping adds what some links and servers do on top.
class DelayRelay {
 public:
  struct Range {
    int minMs = 0;
    int maxMs = 0;
  };
  struct Shaping {
    // Toward the client, an LF right behind a CR is split off and comes this much later.
    int lateLineFeedMs = 0;
    // Toward the client, a line that begins with "OK" comes this much later: a board that takes
    // its time, or a server that holds the answer.
    int lateOkMs = 0;
    // Connections (counted from 1) that a busy server turns away: "Port already in use" and
    // closed at once, as ser2net does while it still holds the last client. All with allInUse.
    std::set<int> turnedAway;
    bool allInUse = false;
  };

  DelayRelay(int targetPort, Range towardServer, Range towardClient, Shaping shaping,
             unsigned seed = 1)
      : target(targetPort),
        toServer(towardServer),
        toClient(towardClient),
        shaping(std::move(shaping)),
        random(seed) {
    listener = listenOnLoopback(8, port);
    if (listener < 0) return;
    acceptor = std::thread([this] { acceptClients(); });
  }
  DelayRelay(int targetPort, Range towardServer, Range towardClient, unsigned seed = 1)
      : DelayRelay(targetPort, towardServer, towardClient, Shaping{}, seed) {}
  // The same delay both ways.
  DelayRelay(int targetPort, Range oneWay, unsigned seed = 1)
      : DelayRelay(targetPort, oneWay, oneWay, seed) {}
  ~DelayRelay() {
    stopping = true;
    if (acceptor.joinable()) acceptor.join();
    for (std::thread& pump : pumps) pump.join();
    if (listener >= 0) ::close(listener);
  }
  DelayRelay(const DelayRelay&) = delete;
  DelayRelay& operator=(const DelayRelay&) = delete;

  bool ready() const { return port != 0; }
  // Connections accepted so far, the turned away among them.
  int connections() const { return accepted.load(); }
  std::string hostPort() const { return "127.0.0.1:" + std::to_string(port); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Held {
    Clock::time_point due;
    std::string bytes;
  };
  // One direction of one connection.
  struct Way {
    int from = -1;
    int to = -1;
    Range range;
    std::deque<Held> held;
    Clock::time_point lastDue;
    bool ended = false;  // from has closed; to is shut once everything held has gone
    bool toClient = false;
    bool afterCr = false;
    bool atLineStart = true;
  };

  int delayMs(Range range) {
    std::lock_guard lock(randomLock);
    return std::uniform_int_distribution<int>(range.minMs, range.maxMs)(random);
  }

  void acceptClients() {
    while (!stopping) {
      pollfd watched{listener, POLLIN, 0};
      if (poll(&watched, 1, 20) <= 0) continue;
      const int client = ::accept(listener, nullptr, nullptr);
      if (client < 0) continue;
      const int number = ++accepted;
      if (shaping.allInUse || shaping.turnedAway.count(number) != 0) {
        const char busy[] = "Port already in use\r\n";
        ::send(client, busy, sizeof busy - 1, MSG_NOSIGNAL);
        ::close(client);
        continue;
      }
      const int server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address = loopbackAddress(target);
      if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        ::close(client);
        continue;
      }
      int on = 1;
      setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      pumps.emplace_back([this, client, server] { pump(client, server); });
    }
  }

  void pump(int client, int server) {
    Way ways[2];
    ways[0].from = client;
    ways[0].to = server;
    ways[0].range = toServer;
    ways[1].from = server;
    ways[1].to = client;
    ways[1].range = toClient;
    ways[1].toClient = true;
    while (!stopping &&
           !(ways[0].ended && ways[0].held.empty() && ways[1].ended && ways[1].held.empty())) {
      const Clock::time_point now = Clock::now();
      int waitMs = 20;
      pollfd watched[2];
      for (int i = 0; i < 2; ++i) {
        Way& way = ways[i];
        while (!way.held.empty() && way.held.front().due <= now) {
          const std::string& bytes = way.held.front().bytes;
          if (::send(way.to, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) way.ended = true;
          way.held.pop_front();
        }
        if (way.ended && way.held.empty()) ::shutdown(way.to, SHUT_WR);
        if (!way.held.empty()) {
          const auto untilDue =
              std::chrono::ceil<std::chrono::milliseconds>(way.held.front().due - now).count();
          waitMs = std::min<int>(waitMs, static_cast<int>(std::max<long long>(untilDue, 0)));
        }
        watched[i] = {way.ended ? -1 : way.from, POLLIN, 0};
      }
      if (poll(watched, 2, waitMs) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        Way& way = ways[i];
        if (watched[i].revents == 0) continue;
        char data[4096];
        const ssize_t count = ::recv(way.from, data, sizeof data, 0);
        if (count <= 0) {
          way.ended = true;
          continue;
        }
        hold(way, std::string(data, static_cast<size_t>(count)));
      }
    }
    ::close(client);
    ::close(server);
  }

  // Holds bytes for their delay; toward the client, the shaped ones a piece of their own.
  void hold(Way& way, const std::string& bytes) {
    const Clock::time_point arrived = Clock::now();
    const int delay = delayMs(way.range);
    std::string piece;
    auto put = [&](int extraMs) {
      if (piece.empty()) return;
      const Clock::time_point due =
          std::max(way.lastDue, arrived + std::chrono::milliseconds(delay + extraMs));
      way.lastDue = due;
      way.held.push_back({due, piece});
      piece.clear();
    };
    for (const char byte : bytes) {
      int extraMs = 0;
      if (way.toClient && byte == '\n' && way.afterCr) extraMs = shaping.lateLineFeedMs;
      if (way.toClient && byte == 'O' && way.atLineStart) extraMs = shaping.lateOkMs;
      if (extraMs > 0) put(0);
      piece += byte;
      if (extraMs > 0) put(extraMs);
      way.afterCr = byte == '\r';
      way.atLineStart = byte == '\r' || byte == '\n';
    }
    put(0);
  }

  int target;
  Range toServer;
  Range toClient;
  Shaping shaping;
  std::atomic<int> accepted{0};
  std::mt19937 random;
  std::mutex randomLock;
  int listener = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::vector<std::thread> pumps;  // the acceptor's thread only, until the destructor joins
};
