// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/port/network/LoopbackListener.h"

// A port on loopback whose connects never complete: its listener accepts nobody and its queue
// is full, so the system drops every further SYN, as a host behind a dead link does.
class HangingListener {
 public:
  HangingListener() {
    int bound = 0;
    listener = listenOnLoopback(0, bound);
    if (listener < 0) return;
    sockaddr_in address = loopbackAddress(bound);
    // Fills the queue: connects until one does not complete within its wait.
    for (int tries = 0; tries < 16; ++tries) {
      const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      pollfd watched{filler, POLLOUT, 0};
      if (poll(&watched, 1, 300) == 0) {
        ::close(filler);
        port = bound;
        return;
      }
      fillers.push_back(filler);
    }
  }
  ~HangingListener() {
    for (int filler : fillers) ::close(filler);
    if (listener >= 0) ::close(listener);
  }
  HangingListener(const HangingListener&) = delete;
  HangingListener& operator=(const HangingListener&) = delete;

  bool ready() const { return port != 0; }
  std::string hostPort() const { return "127.0.0.1:" + std::to_string(port); }

  // A connect to this port waits for its SYN's answer now (the kernel's connection table says
  // SYN_SENT).
  bool connectUnderWay() const {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (remote.size() > 5 && remote.substr(remote.size() - 5) == wanted && state == "02") {
        return true;
      }
    }
    return false;
  }

 private:
  int listener = -1;
  int port = 0;
  std::vector<int> fillers;
};
