// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// A serial server on a socket, for the network port's tests: one client, every byte it sends
// recorded raw, and as much RFC 2217 as the mode asks for.
class FakeSerialServer {
 public:
  enum class Mode {
    Rfc2217,        // agrees to the com port option and answers each setting with its value
    WrongSpeed,     // as Rfc2217, but answers the baud rate with 9600
    RefuseComPort,  // answers the com port option with DONT
    Silent,         // accepts and says nothing
    Greeting,       // as Rfc2217, but opens with its own options, as ser2net does
    NoLineAnswers,  // agrees to the com port option, answers no setting
    Chatty,         // a raw port whose board talks: data at once, no telnet
    StaleAnswers,   // opens with DO com port and answers to settings nobody asked for: 4800 8N1
    UnaskedOnly,    // as StaleAnswers without the DO, and then silent: the option never agreed
  };

  // family AF_INET (on loopback, or on every address with anyAddress) or AF_INET6 (on ::1).
  explicit FakeSerialServer(Mode mode, int family = AF_INET, bool anyAddress = false) : mode(mode) {
    listener = ::socket(family, SOCK_STREAM, 0);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET6) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
      v6->sin6_family = AF_INET6;
      v6->sin6_addr = in6addr_loopback;
      length = sizeof *v6;
    } else {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
      length = sizeof *v4;
    }
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                    : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    thread = std::thread([this] { serve(); });
  }
  ~FakeSerialServer() {
    stopping = true;
    if (thread.joinable()) thread.join();
    if (client >= 0) ::close(client);
    if (listener >= 0) ::close(listener);
  }
  FakeSerialServer(const FakeSerialServer&) = delete;
  FakeSerialServer& operator=(const FakeSerialServer&) = delete;

  bool ready() const { return port != 0; }
  std::string hostPort(const std::string& host = "127.0.0.1") const {
    return host + ":" + std::to_string(port);
  }

  // Everything the client sent, telnet commands included.
  std::string received() {
    std::lock_guard lock(mutex);
    return raw;
  }
  // Waits (at most 5 s) until the client has sent what holds needle.
  bool waitForReceived(const std::string& needle) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5),
                            [&] { return raw.find(needle) != std::string::npos; });
  }
  // Sends raw bytes to the client once it is connected (waits at most 5 s for it).
  bool send(const std::string& bytes) {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return client >= 0; })) return false;
    return ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Answers the setting command (1 baud rate, 2 data size, 3 parity, 4 stop size) with value
  // instead of the value asked for. Call before the client connects.
  void answerWith(int command, const std::string& value) {
    std::lock_guard lock(mutex);
    overrides[command] = value;
  }
  // Closes the connection, as a server that dies does.
  void dropClient() {
    std::lock_guard lock(mutex);
    if (client >= 0) ::shutdown(client, SHUT_RDWR);
  }

 private:
  void serve() {
    while (!stopping) {
      pollfd watched{client >= 0 ? client : listener, POLLIN, 0};
      if (poll(&watched, 1, 20) <= 0) continue;
      if (client < 0) {
        const int accepted = ::accept(listener, nullptr, nullptr);
        std::lock_guard lock(mutex);
        client = accepted;
        // DO com port, WILL binary, WILL suppress-go-ahead.
        if (mode == Mode::Greeting) reply(std::string("\xff\xfd\x2c\xff\xfb\x00\xff\xfb\x03", 9));
        if (mode == Mode::Chatty) reply("noise\r\n");
        if (mode == Mode::StaleAnswers || mode == Mode::UnaskedOnly) {
          reply((mode == Mode::StaleAnswers ? std::string("\xff\xfd\x2c", 3) : std::string()) +
                std::string("\xff\xfa\x2c\x65\x00\x00\x12\xc0\xff\xf0", 10) +
                std::string("\xff\xfa\x2c\x66\x08\xff\xf0\xff\xfa\x2c\x67\x01\xff\xf0", 14) +
                std::string("\xff\xfa\x2c\x68\x01\xff\xf0", 7));
        }
        changed.notify_all();
        continue;
      }
      char data[256];
      const ssize_t count = ::recv(client, data, sizeof data, 0);
      if (count <= 0) return;
      std::lock_guard lock(mutex);
      raw.append(data, static_cast<size_t>(count));
      answer();
      changed.notify_all();
    }
  }

  // Answers the com port option and each setting once it has fully arrived.
  void answer() {
    if (mode == Mode::Silent || mode == Mode::Chatty || mode == Mode::UnaskedOnly) return;
    const std::string offer = "\xff\xfb\x2c";
    if (!answeredOffer && raw.find(offer) != std::string::npos) {
      answeredOffer = true;
      reply(mode == Mode::RefuseComPort ? "\xff\xfe\x2c" : "\xff\xfd\x2c");
    }
    for (int command = 1; command <= 4 && mode != Mode::NoLineAnswers; ++command) {
      const std::string head = std::string("\xff\xfa\x2c") + static_cast<char>(command);
      const size_t valueLength = command == 1 ? 4 : 1;
      const size_t at = raw.find(head);
      if (answered[command] || at == std::string::npos ||
          raw.size() < at + head.size() + valueLength + 2) {
        continue;
      }
      answered[command] = true;
      std::string value = raw.substr(at + head.size(), valueLength);
      if (command == 1 && mode == Mode::WrongSpeed) value = std::string("\x00\x00\x25\x80", 4);
      if (overrides[command].has_value()) value = *overrides[command];
      reply(std::string("\xff\xfa\x2c") + static_cast<char>(100 + command) + value + "\xff\xf0");
    }
  }
  void reply(const std::string& bytes) { ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

  Mode mode;
  int listener = -1;
  int client = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  std::string raw;
  bool answeredOffer = false;
  bool answered[5] = {};
  std::optional<std::string> overrides[5];
};
