// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
// as for any site that passes one short reply at a time, and so is Nagle's on its sockets
// (tcp(nodelay)), as README's configuration has it.
class Ser2netSite {
 public:
  Ser2netSite(const std::string& rfcDevice, const std::string& tcpDevice,
              const std::string& slowDevice, const std::string& folder) {
    rfcPort = freeLoopbackPort();
    tcpPort = freeLoopbackPort();
    slowPort = freeLoopbackPort();
    const std::string config = folder + "/ser2net.yaml";
    std::ofstream(config) << "connection: &rfc2217\n"
                          << "  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1," << rfcPort
                          << "\n"
                          << "  connector: serialdev," << rfcDevice << ",9600n81,local\n"
                          << "  options:\n    chardelay: false\n"
                          << "connection: &raw\n"
                          << "  accepter: tcp(nodelay),127.0.0.1," << tcpPort << "\n"
                          << "  connector: serialdev," << tcpDevice << ",4800n81,local\n"
                          << "  options:\n    chardelay: false\n"
                          << "connection: &raw9600\n"
                          << "  accepter: tcp(nodelay),127.0.0.1," << slowPort << "\n"
                          << "  connector: serialdev," << slowDevice << ",9600n81,local\n";
    // -n: in the foreground, so the test owns the process; -u: no UUCP lock files.
    start({"ser2net", "-n", "-u", "-c", config, "-P", folder + "/ser2net.pid"},
          folder + "/ser2net.log");
  }
  ~Ser2netSite() { kill(); }
  Ser2netSite(const Ser2netSite&) = delete;
  Ser2netSite& operator=(const Ser2netSite&) = delete;

  // ser2net runs and listens on all three ports.
  bool ready() const {
    if (pid <= 0) return false;
    for (int port : {rfcPort, tcpPort, slowPort}) {
      if (port == 0 || !acceptsConnections(port, std::chrono::seconds(10))) return false;
    }
    return true;
  }

  std::string rfc2217() const { return "rfc2217://127.0.0.1:" + std::to_string(rfcPort); }
  std::string tcp() const { return "tcp://127.0.0.1:" + std::to_string(tcpPort); }
  std::string tcpAt9600() const { return "tcp://127.0.0.1:" + std::to_string(slowPort); }

  // Kills ser2net at once, as a crash or a power cut at the site would, and waits until it is
  // dead, so that not one byte more goes through it.
  // Any thread may call it (an emulator's observer does), once or more.
  void kill() {
    const pid_t running = pid.exchange(-1);
    if (running <= 0) return;
    ::kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
  }

 private:
  // Its output goes to log, not to the test's streams, and it dies with the test process: a test
  // that ends abnormally must leave no server behind that holds the runner's pipes.
  void start(const std::vector<std::string>& arguments, const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0) {
      pid = child;
      return;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test ended before the line above took effect
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int none = ::open("/dev/null", O_RDONLY);
    dup2(none, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }

  std::atomic<pid_t> pid{-1};
  int rfcPort = 0;
  int tcpPort = 0;
  int slowPort = 0;
};
