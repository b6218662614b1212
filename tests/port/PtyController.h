// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The controller's end of a pseudo-terminal: the program under test opens path as its port,
// the test writes reply bytes to the master side and reads what the program sent.
class PtyController {
 public:
  PtyController() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~PtyController() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  PtyController(const PtyController&) = delete;
  PtyController& operator=(const PtyController&) = delete;

  bool ready() const { return !path.empty(); }

  void send(std::string_view bytes) const {
    while (!bytes.empty()) {
      ssize_t n = ::write(master, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  // One byte every 10 bits at 4800 baud, as a UART delivers them. A loaded machine can stretch
  // a pause: lastByteGap is the time from the start of the next-to-last byte's write to the end
  // of the last one's.
  void sendPaced(std::string_view bytes) const {
    auto before = std::chrono::steady_clock::now();
    for (char c : bytes) {
      std::this_thread::sleep_for(std::chrono::microseconds(2083));
      const auto start = std::chrono::steady_clock::now();
      send(std::string_view(&c, 1));
      lastByteGap = std::chrono::steady_clock::now() - before;
      before = start;
    }
  }
  // Sends, then waits until the bytes are in the program's input queue, so a flush will meet them.
  void sendAndSettle(std::string_view bytes) const {
    send(bytes);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (pendingInput() < static_cast<int>(bytes.size()) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Bytes waiting in the program's input queue, not yet read.
  int pendingInput() const {
    int count = 0;
    ioctl(slave, FIONREAD, &count);
    return count;
  }

  // What the program sent, until the line has been quiet for quietMs.
  std::string receive(int quietMs = 30) const {
    std::string got;
    char c;
    while (waitReadable(quietMs) && ::read(master, &c, 1) == 1) got += c;
    return got;
  }
  // What the program sent up to and including an LF; "" when nothing came within timeoutMs.
  std::string receiveLine(int timeoutMs = 3000) const {
    std::string got;
    char c;
    while (waitReadable(timeoutMs) && ::read(master, &c, 1) == 1) {
      got += c;
      if (c == '\n') break;
    }
    return got;
  }

  // The other end goes away: the program's reads and writes now fail.
  void hangUp() {
    ::close(master);
    master = -1;
  }

  mutable std::chrono::steady_clock::duration lastByteGap{};
  int master = -1;
  // Held open like the emulator's own slave descriptor.
  int slave = -1;
  std::string path;

 private:
  bool waitReadable(int timeoutMs) const {
    pollfd watched{master, POLLIN, 0};
    return poll(&watched, 1, timeoutMs) == 1 && (watched.revents & POLLIN) != 0;
  }
};

// Answers each command line with the next scripted reply (nullopt: stays silent), on a thread of
// its own, and records every line exactly as it came, line end included.
class ScriptedController {
 public:
  using Reply = std::optional<std::string>;
  ScriptedController(const PtyController& pty, std::vector<Reply> replies, bool paced = false)
      : worker([this, &pty, replies = std::move(replies), paced] {
          for (const Reply& reply : replies) {
            std::string line = pty.receiveLine();
            if (line.empty()) return;
            received.push_back(line);
            if (!reply) continue;
            if (paced) {
              pty.sendPaced(*reply);
            } else {
              pty.send(*reply);
            }
          }
        }) {}
  ~ScriptedController() { finish(); }

  // Waits until every scripted command was answered (or the program stopped sending).
  const std::vector<std::string>& finish() {
    if (worker.joinable()) worker.join();
    return received;
  }

 private:
  std::vector<std::string> received;
  std::thread worker;
};

// A device that sends text again and again and never a line end (a board at another baud rate,
// a wrong device on the port), from a thread of its own until stopped or destroyed.
class Babbler {
 public:
  Babbler(const PtyController& pty, std::string text, std::chrono::milliseconds every)
      : worker([this, &pty, text = std::move(text), every] {
          while (!stopping.load()) {
            pty.send(text);
            std::this_thread::sleep_for(every);
          }
        }) {}
  ~Babbler() { stop(); }
  void stop() {
    stopping.store(true);
    if (worker.joinable()) worker.join();
  }

 private:
  std::atomic<bool> stopping{false};
  std::thread worker;
};
