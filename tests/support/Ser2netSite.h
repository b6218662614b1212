// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/ChildProcess.h"

// A free TCP port on loopback, as the system hands one out; 0 when none.
inline int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// True once something accepts connections on the loopback port, false after limit.
inline bool acceptsConnections(int port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (connected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// ser2net on loopback in front of serial devices, with a configuration of its own:
// - rfc2217(): telnet with RFC 2217 to the first device, its connector at 9600 baud, so only a
//   client that sets 4800 8N1 reaches a board that needs it;
// - tcp(): raw TCP to the second, its connector at 4800 8N1 as the board needs;
// - tcpAt9600(): raw TCP to the third, its connector at 9600.
// One device each: ser2net releases a device some time after its client has gone, and until then
// refuses it to the other ports. ser2net's wait for more bytes before it sends (chardelay) is off,
// as for any site that passes one short reply at a time.
class Ser2netSite {
 public:
  Ser2netSite(const std::string& rfcDevice, const std::string& tcpDevice,
              const std::string& slowDevice, const std::string& folder) {
    rfcPort = freeLoopbackPort();
    tcpPort = freeLoopbackPort();
    slowPort = freeLoopbackPort();
    const std::string config = folder + "/ser2net.yaml";
    std::ofstream(config) << "connection: &rfc2217\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << rfcPort << "\n"
                          << "  connector: serialdev," << rfcDevice << ",9600n81,local\n"
                          << "  options:\n    chardelay: false\n"
                          << "connection: &raw\n"
                          << "  accepter: tcp,127.0.0.1," << tcpPort << "\n"
                          << "  connector: serialdev," << tcpDevice << ",4800n81,local\n"
                          << "  options:\n    chardelay: false\n"
                          << "connection: &raw9600\n"
                          << "  accepter: tcp,127.0.0.1," << slowPort << "\n"
                          << "  connector: serialdev," << slowDevice << ",9600n81,local\n";
    // -n: in the foreground, so the test owns the process; -u: no UUCP lock files.
    process = std::make_unique<ChildProcess>(std::vector<std::string>{
        "ser2net", "-n", "-u", "-c", config, "-P", folder + "/ser2net.pid"});
  }

  // ser2net runs and listens on all three ports.
  bool ready() const {
    if (!process->started()) return false;
    for (int port : {rfcPort, tcpPort, slowPort}) {
      if (port == 0 || !acceptsConnections(port, std::chrono::seconds(10))) return false;
    }
    return true;
  }

  std::string rfc2217() const { return "rfc2217://127.0.0.1:" + std::to_string(rfcPort); }
  std::string tcp() const { return "tcp://127.0.0.1:" + std::to_string(tcpPort); }
  std::string tcpAt9600() const { return "tcp://127.0.0.1:" + std::to_string(slowPort); }

  // Kills ser2net at once, as a crash or a power cut at the site would; waits until it is dead
  // (at most 5 s), so that not one byte more goes through it.
  void kill() { process->killAndWait(); }

 private:
  std::unique_ptr<ChildProcess> process;
  int rfcPort = 0;
  int tcpPort = 0;
  int slowPort = 0;
};
