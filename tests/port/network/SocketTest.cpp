// SPDX-License-Identifier: GPL-3.0-or-later
// The bounds of a network open: a connect and a name lookup that never end, a server that floods
// options, and the quit that must not wait for any of them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "port/NetworkTransport.h"
#include "port/PortOpenFailure.h"
#include "port/SerialPort.h"
#include "port/network/NetworkPort.h"
#include "port/network/Socket.h"
#include "tests/port/network/HangingListener.h"
#include "tests/port/network/LoopbackListener.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using Clock = std::chrono::steady_clock;

long long millisecondsSince(Clock::time_point begin) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
}

sockaddr_storage addressOf(const char* text) {
  sockaddr_storage address{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
  } else if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
  }
  return address;
}

TEST(SocketTest, LoopbackIs127Slash8AndColonColon1AlsoMappedAndAnyAddressIsNoPeer) {
  struct Case {
    const char* address;
    bool loopback;
    bool unspecified;
  };
  const Case cases[] = {
      {"127.0.0.1", true, false},
      {"127.255.3.9", true, false},
      {"126.255.255.255", false, false},
      {"128.0.0.1", false, false},
      {"10.0.0.127", false, false},
      {"::1", true, false},
      {"::2", false, false},
      {"::ffff:127.0.0.1", true, false},
      {"::ffff:127.8.0.1", true, false},
      {"::ffff:10.0.0.1", false, false},
      {"::127.0.0.1", false, false},
      {"1::1", false, false},
      {"0.0.0.0", false, true},
      {"::", false, true},
      {"::ffff:0.0.0.0", false, true},
      {"0.0.0.1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const sockaddr_storage address = addressOf(c.address);
    ASSERT_NE(address.ss_family, 0);
    EXPECT_EQ(isLoopbackAddress(&address), c.loopback);
    EXPECT_EQ(isUnspecifiedAddress(&address), c.unspecified);
  }
}

// Sends telnet options as fast as it can and reads nothing, from its accept on.
class OptionFlood {
 public:
  OptionFlood() {
    listener = listenOnLoopback(1, port, 4096);  // the client's answers fill it at once
    if (listener < 0) return;
    thread = std::thread([this] { flood(); });
  }
  ~OptionFlood() {
    stopping = true;
    thread.join();
    ::close(listener);
  }
  std::string hostPort() const { return "127.0.0.1:" + std::to_string(port); }

 private:
  void flood() {
    pollfd watched{listener, POLLIN, 0};
    while (!stopping && poll(&watched, 1, 20) <= 0) {
    }
    if (stopping) return;
    const int client = ::accept(listener, nullptr, nullptr);
    std::string options;  // WILL and DO of every option the client refuses
    for (int option = 5; option < 240; ++option) {
      options += std::string("\xff\xfb") + static_cast<char>(option);
      options += std::string("\xff\xfd") + static_cast<char>(option);
    }
    while (!stopping) {
      pollfd writable{client, POLLOUT, 0};
      if (poll(&writable, 1, 20) > 0) ::send(client, options.data(), options.size(), MSG_NOSIGNAL);
    }
    ::close(client);
  }
  int listener = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

TEST(SocketTest, AServerThatFloodsOptionsAndReadsNoneHoldsTheOpenNoLongerThanItsBound) {
  OptionFlood server;
  SerialPort port;
  port.remote().network.connectTimeoutMs = 1000;
  const Clock::time_point begin = Clock::now();
  CaptureStdout();
  EXPECT_EQ(port.open(("rfc2217://" + server.hostPort()).c_str()), 1);
  GetCapturedStdout();
  EXPECT_LT(millisecondsSince(begin), 1400);  // the bound and one wait of the options' reading
  EXPECT_EQ(port.openFailure.network, NetworkFailure::TimedOut);
}

// Opens name on a thread of its own; the future holds the port's failure.
std::future<NetworkFailure> openElsewhere(SerialPort& port, const std::string& name) {
  return std::async(std::launch::async, [&port, name] {
    CaptureStdout();
    port.open(name.c_str());
    GetCapturedStdout();
    return port.openFailure.network;
  });
}

// Waits (at most 5 s) until ready holds.
template <typename Condition>
bool eventually(Condition ready) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  while (!ready()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(SocketTest, AConnectThatNeverCompletesGivesUpWithinHalfASecondOfTheQuit) {
  HangingListener hanging;
  ASSERT_TRUE(hanging.ready());
  for (const char* scheme : {"tcp://", "rfc2217://"}) {
    SCOPED_TRACE(scheme);
    SerialPort port;
    std::future<NetworkFailure> failure = openElsewhere(port, scheme + hanging.hostPort());
    ASSERT_TRUE(eventually([&] { return hanging.connectUnderWay(); }));
    const Clock::time_point quit = Clock::now();
    port.cancel();
    ASSERT_EQ(failure.wait_for(std::chrono::milliseconds(500)), std::future_status::ready);
    EXPECT_LT(millisecondsSince(quit), 500);
    EXPECT_EQ(failure.get(), NetworkFailure::Cancelled);
    EXPECT_STREQ(port.openFailure.systemText, "cancelled");
  }
  // Without a quit, the connect's own bound ends it.
  SerialPort port;
  port.remote().network.connectTimeoutMs = 300;
  CaptureStdout();
  EXPECT_EQ(port.open(("tcp://" + hanging.hostPort()).c_str()), 1);
  GetCapturedStdout();
  EXPECT_STREQ(port.openFailure.systemText, "timed out");
}

// In a network and mount namespace of its own, with only loopback up and a resolv.conf that names
// a name server on 127.0.0.1 which swallows every query. Returns false when the system does not
// allow the namespaces.
bool enterSwallowingResolver(int& nameServer) {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  char folder[] = "/tmp/quorvane-resolver-XXXXXX";
  if (mkdtemp(folder) == nullptr) return false;
  const std::string conf = std::string(folder) + "/resolv.conf";
  std::ofstream(conf) << "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n";
  if (mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) return false;
  const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq loopback{};
  std::snprintf(loopback.ifr_name, sizeof loopback.ifr_name, "lo");
  loopback.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
  if (ioctl(control, SIOCSIFFLAGS, &loopback) != 0) return false;
  ::close(control);
  nameServer = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(53);
  return ::bind(nameServer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// What the child saw, one line: the two failures and the two times in milliseconds.
struct LookupReport {
  int boundFailure = -1;
  long long boundMs = -1;
  int quitFailure = -1;
  long long quitMs = -1;
};

// The child's part of the test below, in a process of its own: glibc's background lookups do not
// survive a fork, so the child starts afresh. Writes its report to the descriptor that
// QUORVANE_REPORT_FD names; exits 77 where the namespaces are not allowed.
TEST(SocketTest, DISABLED_LookupsInASwallowingNamespace) {
  const char* reportFd = std::getenv("QUORVANE_REPORT_FD");
  if (reportFd == nullptr) return;
  int nameServer = -1;
  if (!enterSwallowingResolver(nameServer)) _exit(77);
  LookupReport report;
  {
    SerialPort port;
    port.remote().network.connectTimeoutMs = 1000;
    const Clock::time_point begin = Clock::now();
    CaptureStdout();
    port.open("rfc2217://board.site.example.org:7000");
    GetCapturedStdout();
    report.boundMs = millisecondsSince(begin);
    report.boundFailure = static_cast<int>(port.openFailure.network);
  }
  {
    SerialPort port;
    std::future<NetworkFailure> failure =
        openElsewhere(port, "tcp://repeater.site.example.org:7000");
    // The first lookup's queries are read and dropped; the next one shows this lookup under way.
    char query[512];
    while (recv(nameServer, query, sizeof query, MSG_DONTWAIT) > 0) {
    }
    pollfd asked{nameServer, POLLIN, 0};
    if (poll(&asked, 1, 5000) == 1) {
      const Clock::time_point quit = Clock::now();
      port.cancel();
      report.quitFailure = static_cast<int>(failure.get());
      report.quitMs = millisecondsSince(quit);
    }
  }
  const std::string line = std::to_string(report.boundFailure) + " " +
                           std::to_string(report.boundMs) + " " +
                           std::to_string(report.quitFailure) + " " + std::to_string(report.quitMs);
  _exit(write(std::atoi(reportFd), line.data(), line.size()) < 0 ? 1 : 0);
}

TEST(SocketTest, ANameServerThatNeverAnswersCostsTheOpensBoundAndAQuitEndsTheLookup) {
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(results[0]);
    setenv("QUORVANE_REPORT_FD", std::to_string(results[1]).c_str(), 1);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    execl("/proc/self/exe", "port_tests", "--gtest_also_run_disabled_tests",
          "--gtest_filter=SocketTest.DISABLED_LookupsInASwallowingNamespace", nullptr);
    _exit(127);
  }
  ::close(results[1]);
  std::string line;
  char buffer[128];
  for (ssize_t count; (count = read(results[0], buffer, sizeof buffer)) > 0;) {
    line.append(buffer, static_cast<size_t>(count));
  }
  ::close(results[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "no private network and mount namespace here (unshare not allowed)";
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  LookupReport report;
  std::sscanf(line.c_str(), "%d %lld %d %lld", &report.boundFailure, &report.boundMs,
              &report.quitFailure, &report.quitMs);
  // Timed out, not "name not found": the name may well exist.
  EXPECT_EQ(report.boundFailure, static_cast<int>(NetworkFailure::TimedOut)) << line;
  EXPECT_GE(report.boundMs, 1000) << line;
  EXPECT_LT(report.boundMs, 1400) << line;
  EXPECT_EQ(report.quitFailure, static_cast<int>(NetworkFailure::Cancelled)) << line;
  EXPECT_LT(report.quitMs, 500) << line;
}

}  // namespace
