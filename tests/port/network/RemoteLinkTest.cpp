// SPDX-License-Identifier: GPL-3.0-or-later
// A board at a remote site over a slow link: the emulator at 4800 baud behind ser2net, and a relay
// that delays each direction, between ser2net and the port.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "image/EepromImage.h"
#include "port/NetworkTransport.h"
#include "port/network/NetworkPort.h"
#include "tests/port/network/DelayRelay.h"
#include "tests/support/Ser2netSite.h"
#include "tests/support/TempDir.h"
#include "tools/emulator/ControllerEmulator.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

namespace fs = std::filesystem;

EmulatorConfig pacedBoard() {
  EmulatorConfig config;
  config.paced = true;
  config.requireLine = true;
  return config;
}

// The port number at the end of "scheme://127.0.0.1:port".
int portOf(const std::string& address) {
  return std::stoi(address.substr(address.rfind(':') + 1));
}

class RemoteLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (ControllerEmulator* board : {&rfcBoard, &tcpBoard, &unused}) ASSERT_TRUE(board->start());
    ASSERT_FALSE(folder.empty());
    site = std::make_unique<Ser2netSite>(rfcBoard.devicePath(), tcpBoard.devicePath(),
                                         unused.devicePath(), folder.string());
    ASSERT_TRUE(site->ready()) << "ser2net did not start";
  }
  void TearDown() override {
    site.reset();
    fs::remove_all(folder);
  }

  // Opens address on image and asks the version; the open's diagnostics are dropped.
  static bool openAndAsk(EepromImage& image, const std::string& address) {
    CaptureStdout();
    const int32_t opened = image.open(address.c_str());
    GetCapturedStdout();
    char version[20] = {};
    return opened == 0 && image.queryVersion(version) == VersionResult::VersionReply &&
           std::string(version) == "VERSION 2.3.1";
  }

  // A whole Receive through address; true when the image holds the board's 52 bytes.
  static bool receiveThrough(const std::string& address, const ControllerEmulator& board) {
    EepromImage image;
    const bool received = openAndAsk(image, address) && image.readAll().succeeded;
    image.close();
    const std::array<uint8_t, 256> eeprom = board.eeprom();
    return received && std::equal(image.bytes, image.bytes + ImageSize, eeprom.begin());
  }

  ControllerEmulator rfcBoard{pacedBoard()};
  ControllerEmulator tcpBoard{pacedBoard()};
  ControllerEmulator unused{pacedBoard()};
  fs::path folder = makeTempDir("quorvane-link-");
  std::unique_ptr<Ser2netSite> site;
};

class OneWayDelay : public RemoteLinkTest, public ::testing::WithParamInterface<int> {};

TEST_P(OneWayDelay, AReceiveThroughRfc2217Succeeds) {
  DelayRelay relay(portOf(site->rfc2217()), {GetParam(), GetParam()});
  ASSERT_TRUE(relay.ready());
  EXPECT_TRUE(receiveThrough("rfc2217://" + relay.hostPort(), rfcBoard));
}

INSTANTIATE_TEST_SUITE_P(Milliseconds, OneWayDelay, ::testing::Values(0, 50, 150));

// 50 to 250 ms each way, each segment its own delay; one seed a receive.
class Jitter : public RemoteLinkTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(Jitter, AReceiveThroughRfc2217Succeeds) {
  DelayRelay relay(portOf(site->rfc2217()), {50, 250}, GetParam());
  ASSERT_TRUE(relay.ready());
  EXPECT_TRUE(receiveThrough("rfc2217://" + relay.hostPort(), rfcBoard));
}

INSTANTIATE_TEST_SUITE_P(Seed, Jitter, ::testing::Values(1u, 2u, 3u));

TEST_F(RemoteLinkTest, At600MsOneWayTheVersionAndBytesComeThroughEitherProtocol) {
  struct Case {
    std::string address;
    const ControllerEmulator& board;
  };
  DelayRelay rfcRelay(portOf(site->rfc2217()), {600, 600});
  DelayRelay tcpRelay(portOf(site->tcp()), {600, 600});
  ASSERT_TRUE(rfcRelay.ready() && tcpRelay.ready());
  // Raw TCP: the relay answers the connect at once, so the first reply has the longest wait.
  const Case cases[] = {{"rfc2217://" + rfcRelay.hostPort(), rfcBoard},
                        {"tcp://" + tcpRelay.hostPort(), tcpBoard}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EepromImage image;
    ASSERT_TRUE(openAndAsk(image, c.address));
    const std::array<uint8_t, 256> eeprom = c.board.eeprom();
    for (int32_t address : {0x00, 0x10, 0x33}) {
      uint8_t value = 0;
      ASSERT_TRUE(image.readEepromByteChecked(address, value)) << address;
      EXPECT_EQ(value, eeprom[static_cast<size_t>(address)]) << address;
    }
    // 1.2 s round trips: 500 ms + 3 x 1.2 s passes the ceiling, which is the wait now.
    EXPECT_GE(image.remote().network.largestRoundTripMs, 1200);
    EXPECT_EQ(image.remote().network.replyWaitMs(), 4000);
    image.close();
  }
}

TEST_F(RemoteLinkTest, CommandsWhoseOkComes700MsLateSucceed) {
  DelayRelay relay(portOf(site->rfc2217()), {0, 0}, {700, 700});
  ASSERT_TRUE(relay.ready());
  EepromImage image;
  ASSERT_TRUE(openAndAsk(image, "rfc2217://" + relay.hostPort()));
  EXPECT_EQ(image.setPttOn(), CommandResult::Ok);
  EXPECT_EQ(image.setPttOff(), CommandResult::Ok);
  EXPECT_EQ(image.resetController(), CommandResult::Ok);
  image.close();
  const std::vector<std::string> log = rfcBoard.commandLog();
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"PTTON", "PTTOFF", "RESET"}));
}

// The reply line's LF split off and 60 ms late behind its CR, at 300 ms one-way: the line took
// the CR without it, and the LF comes after the next command went out. It must not count as
// that command's reply, nor cut its wait short.
TEST_F(RemoteLinkTest, AnLfLateBehindItsCrIsNoReplyAndTheNextReplyGetsItsWholeWait) {
  DelayRelay::Shaping lateLf;
  lateLf.lateLineFeedMs = 60;
  DelayRelay rfcRelay(portOf(site->rfc2217()), {300, 300}, {300, 300}, lateLf);
  DelayRelay tcpRelay(portOf(site->tcp()), {300, 300}, {300, 300}, lateLf);
  ASSERT_TRUE(rfcRelay.ready() && tcpRelay.ready());
  const std::pair<std::string, const ControllerEmulator*> cases[] = {
      {"rfc2217://" + rfcRelay.hostPort(), &rfcBoard}, {"tcp://" + tcpRelay.hostPort(), &tcpBoard}};
  for (const auto& [address, board] : cases) {
    SCOPED_TRACE(address);
    EepromImage image;
    ASSERT_TRUE(openAndAsk(image, address));
    const std::array<uint8_t, 256> eeprom = board->eeprom();
    for (int32_t at = 0; at < 3; ++at) {  // each read a Receive makes
      uint8_t value = 0;
      ASSERT_TRUE(image.readEepromByteChecked(at, value)) << at;
      EXPECT_EQ(value, eeprom[static_cast<size_t>(at)]) << at;
    }
    for (int32_t at : {0x10, 0x11}) {  // and each write a send makes
      EXPECT_EQ(image.writeEepromByte(at, eeprom[static_cast<size_t>(at)] ^ 1), WriteResult::Ok);
    }
    image.close();
    const std::array<uint8_t, 256> after = board->eeprom();
    EXPECT_EQ(after[0x10], eeprom[0x10] ^ 1);
    EXPECT_EQ(after[0x11], eeprom[0x11] ^ 1);
  }
}

// A loopback server without delay whose OK comes 700 ms late: the board carried the command out,
// so its OK is waited for up to the ceiling, while a read keeps the wait the link has shown.
TEST_F(RemoteLinkTest, AnOkThatComesLateFromALoopbackServerIsWaitedFor) {
  DelayRelay::Shaping lateOk;
  lateOk.lateOkMs = 700;
  DelayRelay rfcRelay(portOf(site->rfc2217()), {0, 0}, {0, 0}, lateOk);
  DelayRelay tcpRelay(portOf(site->tcp()), {0, 0}, {0, 0}, lateOk);
  ASSERT_TRUE(rfcRelay.ready() && tcpRelay.ready());
  const std::pair<std::string, const ControllerEmulator*> cases[] = {
      {"rfc2217://" + rfcRelay.hostPort(), &rfcBoard}, {"tcp://" + tcpRelay.hostPort(), &tcpBoard}};
  for (const auto& [address, board] : cases) {
    SCOPED_TRACE(address);
    EepromImage image;
    ASSERT_TRUE(openAndAsk(image, address));
    EXPECT_EQ(image.setPttOn(), CommandResult::Ok);
    EXPECT_EQ(image.setPttOff(), CommandResult::Ok);
    EXPECT_EQ(image.resetController(), CommandResult::Ok);
    // The late OKs say nothing of the link: a read still waits what the link costs.
    EXPECT_LT(image.remote().network.replyWaitMs(), 1000);
    image.close();
    const std::vector<std::string> log = board->commandLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"PTTON", "PTTOFF", "RESET"}));
  }
}

// A server that still holds its last client turns the next away ("Port already in use", then
// closed). Over RFC 2217 the open itself tries again, and names one that stays busy within its
// bound; over raw TCP the text comes as the first reply, and the port then tells the open failed.
TEST_F(RemoteLinkTest, ABusyServerIsTriedAgainAndOneThatStaysBusyIsNamedWithinTheOpensBound) {
  DelayRelay::Shaping firstAway;
  firstAway.turnedAway = {1};
  DelayRelay once(portOf(site->rfc2217()), {0, 0}, {0, 0}, firstAway);
  ASSERT_TRUE(once.ready());
  EepromImage image;
  EXPECT_TRUE(openAndAsk(image, "rfc2217://" + once.hostPort()));
  EXPECT_EQ(once.connections(), 2);
  image.close();

  DelayRelay::Shaping busy;
  busy.allInUse = true;
  DelayRelay always(portOf(site->rfc2217()), {0, 0}, {0, 0}, busy);
  ASSERT_TRUE(always.ready());
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(openAndAsk(image, "rfc2217://" + always.hostPort()));
  const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - begin)
                          .count();
  RecordProperty("busyMs", static_cast<int>(tookMs));
  EXPECT_EQ(image.openFailure.network, NetworkFailure::Closed);
  EXPECT_STREQ(image.openFailure.systemText,
               "the server closed the connection: is the port in use by another client?");
  EXPECT_GE(always.connections(), 3);  // tried again, not given up at the first
  // The last try begins a pause before the window ends (about 1.9 s): half of it shows the tries.
  EXPECT_GE(tookMs, NetworkPort::RetryWindowMs / 2);
  EXPECT_LT(tookMs, NetworkPort::ConnectTimeoutMs);

  DelayRelay raw(portOf(site->tcp()), {0, 0}, {0, 0}, busy);
  ASSERT_TRUE(raw.ready());
  EXPECT_FALSE(openAndAsk(image, "tcp://" + raw.hostPort()));
  EXPECT_TRUE(image.openFailedLate());
  EXPECT_EQ(image.openFailure.network, NetworkFailure::Closed);
  image.close();
  // After a board's own first reply, the open stands.
  ASSERT_TRUE(openAndAsk(image, site->tcp()));
  EXPECT_FALSE(image.openFailedLate());
  image.close();
}

TEST_F(RemoteLinkTest, Rfc2217OnARawPortFailsAndTheNextTcpJobWorks) {
  EepromImage image;
  CaptureStdout();
  EXPECT_EQ(image.open(("rfc2217" + site->tcp().substr(3)).c_str()), 1);
  GetCapturedStdout();
  EXPECT_EQ(image.openFailure.network, NetworkFailure::RawPort);
  EXPECT_TRUE(receiveThrough(site->tcp(), tcpBoard));
}

}  // namespace
