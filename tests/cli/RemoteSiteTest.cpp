// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli against a board at a remote site: the emulator behind ser2net on loopback, reached
// through rfc2217:// and tcp:// addresses.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "image/EepromImage.h"
#include "port/PortName.h"
#include "tests/cli/CliProcess.h"
#include "tests/port/network/DelayRelay.h"
#include "tests/support/Ser2netSite.h"
#include "tests/support/TempDir.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* Unanswered = "Error getting Version-ID from AVR! Is the AVR connected?\n";

std::vector<std::string> writesIn(const std::vector<std::string>& log) {
  std::vector<std::string> writes;
  std::copy_if(log.begin(), log.end(), std::back_inserter(writes),
               [](const std::string& line) { return line[0] == '!'; });
  return writes;
}

std::array<uint8_t, ImageSize> blockOf(const std::string& path) {
  EepromImage image;
  std::array<uint8_t, ImageSize> bytes{};
  if (image.loadFile(path.c_str())) std::copy(image.bytes, image.bytes + ImageSize, bytes.begin());
  return bytes;
}

std::array<uint8_t, ImageSize> blockOf(const ControllerEmulator& emulator) {
  const std::array<uint8_t, 256> eeprom = emulator.eeprom();
  std::array<uint8_t, ImageSize> bytes{};
  std::copy(eeprom.begin(), eeprom.begin() + ImageSize, bytes.begin());
  return bytes;
}

EmulatorConfig boardNeedingItsLine() {
  EmulatorConfig config;
  config.requireLine = true;
  return config;
}

class RemoteSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (ControllerEmulator* board : {&rfcBoard, &tcpBoard, &slowBoard}) {
      ASSERT_TRUE(board->start());
    }
    ASSERT_FALSE(folder.empty());
    site = std::make_unique<Ser2netSite>(rfcBoard.devicePath(), tcpBoard.devicePath(),
                                         slowBoard.devicePath(), folder.string());
    ASSERT_TRUE(site->ready()) << "ser2net did not start";
    for (ControllerEmulator* board : {&rfcBoard, &tcpBoard, &slowBoard}) board->clearLog();
  }
  void TearDown() override {
    site.reset();
    fs::remove_all(folder);
  }
  std::string file(const char* name) const { return (folder / name).string(); }

  // The boards behind the server's three ports.
  struct Remote {
    std::string address;
    ControllerEmulator& board;
  };
  std::vector<Remote> remotes() { return {{site->rfc2217(), rfcBoard}, {site->tcp(), tcpBoard}}; }

  ControllerEmulator rfcBoard{boardNeedingItsLine()};
  ControllerEmulator tcpBoard{boardNeedingItsLine()};
  ControllerEmulator slowBoard{boardNeedingItsLine()};
  fs::path folder = makeTempDir("quorvane-remote-");
  std::unique_ptr<Ser2netSite> site;
};

TEST_F(RemoteSiteTest, ReceiveReadsTheBoardThroughEitherProtocol) {
  for (const auto& [address, board] : remotes()) {
    SCOPED_TRACE(address);
    const std::string backup = file("backup.eep");
    fs::remove(backup);
    const CliRun run = runCli({"receive", "--quiet", "--port", address, "--output", backup});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Receiving from AVR successful!\n");
    EXPECT_EQ(run.err, "");  // loopback: no warning about the open line
    EXPECT_EQ(blockOf(backup), blockOf(board));
  }
}

TEST_F(RemoteSiteTest, OnlyTheLineSetThroughRfc2217ReachesABoardBehindA9600Connector) {
  // The same server port at 9600: raw TCP leaves it so, and the board stays silent.
  const CliRun raw = runCli({"version", "--port", site->tcpAt9600()});
  EXPECT_EQ(raw.exitCode, 1);
  EXPECT_EQ(raw.err, Unanswered);
  EXPECT_EQ(slowBoard.commandLog(), std::vector<std::string>{"VERSION"});  // heard, not answered
  const CliRun telnet = runCli({"version", "--port", site->rfc2217()});
  EXPECT_EQ(telnet.exitCode, 0) << telnet.err;
  EXPECT_EQ(telnet.out, "VERSION 2.3.1\n");
}

TEST_F(RemoteSiteTest, SendOfOneChangeWritesThatByteAndVerifies) {
  for (const auto& [address, board] : remotes()) {
    SCOPED_TRACE(address);
    const std::string backup = file("site.eep");
    ASSERT_EQ(runCli({"receive", "-q", "--port", address, "-o", backup}).exitCode, 0);
    const uint8_t before = blockOf(board)[9];
    const std::string value = before == 99 ? "98" : "99";
    ASSERT_EQ(runCli({"set", backup, "time_until_announcement=" + value}).exitCode, 0);
    board.clearLog();

    const CliRun run = runCli({"send", "-q", "--port", address, "--verify", backup});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "Sending to AVR successful!\nReset executed\nBytes written: 1\n"
              "Verify successful: the board holds every byte of the file\n");
    EXPECT_EQ(writesIn(board.commandLog()),
              std::vector<std::string>{value == "99" ? "!09=63" : "!09=62"});
    EXPECT_EQ(blockOf(board), blockOf(backup));
  }
}

// ser2net still holds the send's connection when its reset connects, and turns it away ("Port
// already in use", then closed): tried again, the written board is reset.
TEST_F(RemoteSiteTest, ASendWhoseResetMeetsABusyServerResetsTheBoard) {
  const std::string backup = file("site.eep");
  ASSERT_EQ(runCli({"receive", "-q", "--port", site->tcp(), "-o", backup}).exitCode, 0);
  const uint8_t before = blockOf(tcpBoard)[9];
  ASSERT_EQ(
      runCli({"set", backup, "time_until_announcement=" + std::to_string(before ^ 1)}).exitCode, 0);
  const std::string port = site->tcp().substr(site->tcp().rfind(':') + 1);
  DelayRelay::Shaping resetTurnedAway;
  resetTurnedAway.turnedAway = {2};
  DelayRelay relay(std::stoi(port), {0, 0}, {0, 0}, resetTurnedAway);
  ASSERT_TRUE(relay.ready());
  tcpBoard.clearLog();
  const CliRun run = runCli({"send", "-q", "--port", "tcp://" + relay.hostPort(), backup});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Sending to AVR successful!\nReset executed\nBytes written: 1\n");
  const std::vector<std::string> log = tcpBoard.commandLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "RESET"), 1);
  EXPECT_EQ(blockOf(tcpBoard), blockOf(backup));
}

// A server that stays busy is named as the cause, never the board, within the open's bound.
TEST_F(RemoteSiteTest, AServerThatStaysBusyIsNamedAsTheCause) {
  DelayRelay::Shaping busy;
  busy.allInUse = true;
  for (const std::string& address : {site->rfc2217(), site->tcp()}) {
    const std::string scheme = address.substr(0, address.find("://") + 3);
    DelayRelay relay(std::stoi(address.substr(address.rfind(':') + 1)), {0, 0}, {0, 0}, busy);
    ASSERT_TRUE(relay.ready());
    const std::string through = scheme + relay.hostPort();
    SCOPED_TRACE(through);
    const auto begin = std::chrono::steady_clock::now();
    const CliRun run = runCli({"version", "--port", through});
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - begin)
                            .count();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Error opening " + through +
                           ": the server closed the connection: is the port in use by another "
                           "client?\n");
    EXPECT_GE(relay.connections(), 3);
    EXPECT_LT(tookMs, 5000);
  }
}

TEST_F(RemoteSiteTest, ARefusedPortNamesTheAddressAndTheCause) {
  const int closed = freeLoopbackPort();  // nothing listens there
  for (const char* scheme : {"rfc2217://", "tcp://"}) {
    const std::string address = scheme + std::string("127.0.0.1:") + std::to_string(closed);
    const CliRun run = runCli({"version", "--port", address});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Error opening " + address + ": connection refused!\n");
  }
}

TEST_F(RemoteSiteTest, AServerThatNeverAnswersEndsTheJobWithinItsBound) {
  // Accepts the connection (the kernel does, from the backlog) and never says a word.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string hostPort = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  // The telnet open hears no telnet at all: as a raw port would, with a board that stays silent.
  const CliRun telnet = runCli({"version", "--port", "rfc2217://" + hostPort});
  EXPECT_EQ(telnet.exitCode, 1);
  EXPECT_EQ(telnet.err, "Error opening rfc2217://" + hostPort +
                            ": no RFC 2217 answer: is it a raw port? use tcp://!\n");
  // Raw TCP opens at once; the board's answer is what never comes.
  const CliRun raw = runCli({"version", "--port", "tcp://" + hostPort});
  EXPECT_EQ(raw.exitCode, 1);
  EXPECT_EQ(raw.err, Unanswered);
  ::close(fd);
}

TEST_F(RemoteSiteTest, Ser2netKilledMidTransferFailsTheReceiveAtThatByte) {
  // The server dies while a board is asked for byte 0x10: that reply never leaves the site.
  ControllerEmulator boards[2] = {ControllerEmulator(boardNeedingItsLine()),
                                  ControllerEmulator(boardNeedingItsLine())};
  std::atomic<Ser2netSite*> dying{nullptr};
  for (ControllerEmulator& board : boards) {
    board.setTrafficObserver([&dying](const std::string& command, const std::string&, bool) {
      Ser2netSite* site = dying.load();
      if (command == "?10" && site != nullptr) site->kill();
    });
    ASSERT_TRUE(board.start());
  }
  for (int killed = 0; killed < 2; ++killed) {
    Ser2netSite remote(boards[0].devicePath(), boards[1].devicePath(), slowBoard.devicePath(),
                       folder.string());
    ASSERT_TRUE(remote.ready());
    dying = &remote;
    const std::string address = killed == 0 ? remote.rfc2217() : remote.tcp();
    SCOPED_TRACE(address);
    const std::string backup = file("never.eep");
    const CliRun run = runCli({"receive", "-q", "--port", address, "-o", backup});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Receiving from AVR failed at Byte 0x10!\n");
    EXPECT_FALSE(fs::exists(backup));  // nothing half-read is kept
    dying = nullptr;
  }
}

}  // namespace

namespace {

// As a COM name that is none of the four: a network address that cannot be one, given or in the
// QUORVANE_COMn the name stands for, is refused before any connect.
TEST(RemoteAddressTest, AMalformedAddressIsAUsageError) {
  setenv("QUORVANE_COM2", "tcp://site.example.org:70000", 1);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"tcp://site.example.org", "tcp://site.example.org"},
      {"rfc2217://[::1:7000", "rfc2217://[::1:7000"},
      {"rfc2217://0.0.0.0:7000", "rfc2217://0.0.0.0:7000"},
      {"tcp://[::ffff:0.0.0.0]:7000", "tcp://[::ffff:0.0.0.0]:7000"},
      {"COM2", "tcp://site.example.org:70000"},
  };
  for (const auto& [given, refused] : cases) {
    SCOPED_TRACE(given);
    const CliRun run = runCli({"version", "--port", given});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
              "--port: " + refused +
                  " is not an address of the form rfc2217://host:port or tcp://host:port\n");
    EXPECT_EQ(run.out, "");
  }
  unsetenv("QUORVANE_COM2");
}

// The command line refuses exactly the names a job's open refuses (one rule in the port), each
// with its own words; a name that can be opened is no usage error.
TEST(RemoteAddressTest, TheCommandLineRefusesWhatTheOpenRefuses) {
  const std::string longName = "/dev/" + std::string(267, 'x');  // 272 bytes: one too many
  setenv("QUORVANE_COM3", ("tcp://" + std::string(288, 'h') + ":47202").c_str(), 1);
  setenv("QUORVANE_COM4", "rfc2217://site:0", 1);
  const struct Case {
    std::string name;
    std::string refusal;  // "" when the name is no usage error
  } cases[] = {
      {longName, "the port name is 272 bytes long; a port name has at most 271 bytes"},
      {"COM3", "$QUORVANE_COM3 is 300 bytes long; a port name has at most 271 bytes"},
      {"COM4",
       "rfc2217://site:0 is not an address of the form rfc2217://host:port or "
       "tcp://host:port"},
      {"tcp://:7000",
       "tcp://:7000 is not an address of the form rfc2217://host:port or "
       "tcp://host:port"},
      {"/nonexistent/quorvane-port", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolvePort(c.name.c_str()).kind == PortKind::Refused, !c.refusal.empty());
    const CliRun run = runCli({"version", "--port", c.name});
    if (c.refusal.empty()) {
      EXPECT_EQ(run.exitCode, 1);  // opened and failed: no such device
      continue;
    }
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "--port: " + c.refusal);
  }
  unsetenv("QUORVANE_COM3");
  unsetenv("QUORVANE_COM4");
}

}  // namespace
