// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

#include "port/NetworkTransport.h"
#include "port/PortOpenFailure.h"
#include "port/SerialPort.h"
#include "port/network/NetworkPort.h"
#include "tests/port/network/FakeSerialServer.h"
#include "tests/port/network/OutsideAddress.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

const std::string Hyphens(38, '-');
const std::string OpenReport = "Bautrate: 4800\nDatabits: 8\nParity: None\nStopbits: 1\n" +
                               Hyphens + "\nTimeout (ms): 500\n" + Hyphens + "\n";

// Offers binary both ways and the com port option, then 4800 baud, 8 bits, no parity, 1 stop.
const std::string Negotiation("\xff\xfb\x00\xff\xfd\x00\xff\xfb\x2c", 9);
const std::string LineSettings(
    "\xff\xfa\x2c\x01\x00\x00\x12\xc0\xff\xf0"
    "\xff\xfa\x2c\x02\x08\xff\xf0"
    "\xff\xfa\x2c\x03\x01\xff\xf0"
    "\xff\xfa\x2c\x04\x01\xff\xf0",
    31);
const std::string Purge("\xff\xfa\x2c\x0c\x01\xff\xf0", 7);

std::string readAvailable(SerialPort& port, size_t count) {
  std::string got;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = port.readByte();
    if (port.hasTimedOut()) break;
    got += static_cast<char>(byte);
  }
  return got;
}

// Opens port on server's address with scheme; the open's diagnostics are dropped.
int32_t openQuietly(SerialPort& port, const FakeSerialServer& server,
                    const std::string& scheme = "rfc2217://") {
  CaptureStdout();
  const int32_t result = port.open((scheme + server.hostPort()).c_str());
  GetCapturedStdout();
  return result;
}

TEST(NetworkPortTest, Rfc2217SetsTheLineThenCarriesEveryByteValueBothWays) {
  FakeSerialServer server(FakeSerialServer::Mode::Rfc2217);
  ASSERT_TRUE(server.ready());
  SerialPort port;
  const std::string address = "rfc2217://" + server.hostPort();
  CaptureStdout();
  ASSERT_EQ(port.open(address.c_str()), 0);
  EXPECT_EQ(GetCapturedStdout(), OpenReport);
  EXPECT_TRUE(port.isOpen);
  EXPECT_EQ(port.devicePath, address);
  EXPECT_EQ(server.received(), Negotiation + LineSettings);

  // 255 goes out doubled; the rest as it is, CR LF included.
  CaptureStdout();
  const uint8_t command[] = {'!', 0xff, 0x00, '\r', '\n'};
  port.write(command, sizeof command);
  EXPECT_EQ(GetCapturedStdout(), "Message sent\n");
  ASSERT_TRUE(server.waitForReceived(std::string("!\xff\xff\x00\r\n", 6)));

  // Between the data: a doubled 255, a NOP, an option the port refuses and a line state notice.
  ASSERT_TRUE(
      server.send(std::string("A\xff\xff"
                              "B\xff\xf1"
                              "C\xff\xfd\x01"
                              "D"
                              "\xff\xfa\x2c\x6a\x60\xff\xf0"
                              "\x00\r\n",
                              22)));
  EXPECT_EQ(readAvailable(port, 8), std::string("A\xff"
                                                "BCD\x00\r\n",
                                                8));
  EXPECT_TRUE(server.waitForReceived("\xff\xfc\x01"));  // WONT echo

  // A flush asks the server to purge what its port received, then drops what is here.
  ASSERT_TRUE(server.send("stale"));
  ASSERT_TRUE(server.waitForReceived("\r\n"));
  EXPECT_NE(port.flushInput(), 0);
  EXPECT_TRUE(server.waitForReceived(Purge));
  EXPECT_TRUE(port.hasTimedOut());
  // No modem line control, ever: a server in front of a pseudo-terminal never answers it.
  EXPECT_EQ(server.received().find("\xff\xfa\x2c\x05"), std::string::npos);
  port.close();
  EXPECT_FALSE(port.isOpen);
}

TEST(NetworkPortTest, RawTcpCarriesBytesUntouched) {
  FakeSerialServer server(FakeSerialServer::Mode::Silent);
  ASSERT_TRUE(server.ready());
  SerialPort port;
  CaptureStdout();
  ASSERT_EQ(port.open(("tcp://" + server.hostPort()).c_str()), 0);
  EXPECT_EQ(GetCapturedStdout(), OpenReport);
  const uint8_t command[] = {0xff, 0xfb, 0x2c, '\r', '\n'};
  CaptureStdout();
  port.write(command, sizeof command);
  port.flushInput();
  GetCapturedStdout();
  ASSERT_TRUE(server.waitForReceived(std::string("\xff\xfb\x2c\r\n", 5)));
  EXPECT_EQ(server.received(), std::string("\xff\xfb\x2c\r\n", 5));  // no telnet, no purge
  ASSERT_TRUE(server.send(std::string("\xff\xfd\x01\r", 4)));
  EXPECT_EQ(readAvailable(port, 4), std::string("\xff\xfd\x01\r", 4));
}

TEST(NetworkPortTest, AnOpenThatFailsNamesTheCauseAndLeavesThePortClosed) {
  struct Case {
    const char* name;
    FakeSerialServer::Mode mode;
    int command;  // a setting the server answers with value instead; 0: none
    std::string value;
    NetworkFailure failure;
    const char* text;
  };
  const char* const notSet = "the server did not set 4800 8N1";
  const Case cases[] = {
      {"refuses RFC 2217", FakeSerialServer::Mode::RefuseComPort, 0, "", NetworkFailure::NoComPort,
       "the server does not set the line (no RFC 2217; use tcp://)"},
      {"stays at 9600", FakeSerialServer::Mode::WrongSpeed, 0, "", NetworkFailure::LineNotSet,
       notSet},
      // 4800 in the low bytes, but a high byte set: 16 782 016 baud.
      {"answers 0x010012C0 baud", FakeSerialServer::Mode::Rfc2217, 1,
       std::string("\x01\x00\x12\xc0", 4), NetworkFailure::LineNotSet, notSet},
      {"answers 7 data bits", FakeSerialServer::Mode::Rfc2217, 2, "\x07",
       NetworkFailure::LineNotSet, notSet},
      {"answers even parity", FakeSerialServer::Mode::Rfc2217, 3, "\x03",
       NetworkFailure::LineNotSet, notSet},
      {"answers 2 stop bits", FakeSerialServer::Mode::Rfc2217, 4, "\x02",
       NetworkFailure::LineNotSet, notSet},
      // Answers that came before the settings were sent say nothing of them.
      {"answered 4800 8N1 unasked, then 9600", FakeSerialServer::Mode::StaleAnswers, 1,
       std::string("\x00\x00\x25\x80", 4), NetworkFailure::LineNotSet, notSet},
      {"answers settings unasked, never takes the option", FakeSerialServer::Mode::UnaskedOnly, 0,
       "", NetworkFailure::TimedOut, "timed out"},
      {"answers no setting", FakeSerialServer::Mode::NoLineAnswers, 0, "", NetworkFailure::TimedOut,
       "timed out"},
      {"never answers", FakeSerialServer::Mode::Silent, 0, "", NetworkFailure::RawPort,
       "no RFC 2217 answer: is it a raw port? use tcp://"},
      {"talks without telnet", FakeSerialServer::Mode::Chatty, 0, "", NetworkFailure::RawPort,
       "no RFC 2217 answer: is it a raw port? use tcp://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSerialServer server(c.mode);
    ASSERT_TRUE(server.ready());
    if (c.command != 0) server.answerWith(c.command, c.value);
    SerialPort port;
    port.remote().network.connectTimeoutMs = 600;  // the silent servers cost this bound
    CaptureStdout();
    EXPECT_EQ(port.open(("rfc2217://" + server.hostPort()).c_str()), 1);
    EXPECT_EQ(GetCapturedStdout(), std::to_string(static_cast<uint32_t>(c.failure)));
    EXPECT_FALSE(port.isOpen);
    EXPECT_EQ(port.openFailure.network, c.failure);
    EXPECT_STREQ(port.openFailure.systemText, c.text);
    EXPECT_EQ(port.openFailure.cause, OpenFailureCause::Other);
  }
}

TEST(NetworkPortTest, ARawPortHearsNothingBeforeItProvesSilentAndALineEndAfterTheOffer) {
  // A board that talks shows the port raw at once: not one byte goes to its line.
  FakeSerialServer chatty(FakeSerialServer::Mode::Chatty);
  ASSERT_TRUE(chatty.ready());
  SerialPort first;
  EXPECT_EQ(openQuietly(first, chatty), 1);
  EXPECT_EQ(chatty.received(), "");
  // A silent one gets the offer, then CR LF: the board takes the offer for one bad line.
  FakeSerialServer silent(FakeSerialServer::Mode::Silent);
  ASSERT_TRUE(silent.ready());
  SerialPort second;
  EXPECT_EQ(openQuietly(second, silent), 1);
  EXPECT_EQ(second.openFailure.network, NetworkFailure::RawPort);
  ASSERT_TRUE(silent.waitForReceived("\r\n"));
  EXPECT_EQ(silent.received(), Negotiation + "\r\n");
}

TEST(NetworkPortTest, AServerThatOpensWithItsOwnOptionsHearsAnswersThenOnlyWhatIsMissing) {
  FakeSerialServer server(FakeSerialServer::Mode::Greeting);
  ASSERT_TRUE(server.ready());
  SerialPort port;
  ASSERT_EQ(openQuietly(port, server), 0);
  // WILL com port, DO binary, DO suppress-go-ahead answer its DO com port, WILL binary and WILL
  // suppress-go-ahead; then WILL binary, the one option not yet in force; then the settings.
  EXPECT_EQ(server.received(),
            std::string("\xff\xfb\x2c\xff\xfd\x00\xff\xfd\x03\xff\xfb\x00", 12) + LineSettings);
}

TEST(NetworkPortTest, CrNulIsOneCrOnlyWhereTheServerDoesNotSendBinary) {
  struct Case {
    const char* name;
    std::string sent;  // by the server, after the open
    std::string read;
  };
  const std::string wontBinary("\xff\xfc\x00", 3);
  const std::string dontBinary("\xff\xfe\x00", 3);
  const Case cases[] = {
      {"binary both ways", std::string("A\r\0B\r\n", 6), std::string("A\r\0B\r\n", 6)},
      // Its own sending is what counts: refusing our binary leaves its own in force.
      {"server refuses our binary", dontBinary + std::string("A\r\0B", 4),
       std::string("A\r\0B", 4)},
      // Only the NUL right behind a CR goes; CR LF and a NUL elsewhere stay.
      {"server stops sending binary", wontBinary + std::string("A\r\0B\r\n\0C", 9),
       std::string("A\rB\r\n\0C", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSerialServer server(FakeSerialServer::Mode::Rfc2217);
    ASSERT_TRUE(server.ready());
    SerialPort port;
    ASSERT_EQ(openQuietly(port, server), 0);
    ASSERT_TRUE(server.send(c.sent));
    EXPECT_EQ(readAvailable(port, c.read.size()), c.read);
  }
  // A CR at the end of one segment and its NUL at the start of the next: still one CR.
  FakeSerialServer server(FakeSerialServer::Mode::Rfc2217);
  ASSERT_TRUE(server.ready());
  SerialPort port;
  ASSERT_EQ(openQuietly(port, server), 0);
  ASSERT_TRUE(server.send(wontBinary + "A\r"));
  EXPECT_EQ(readAvailable(port, 2), "A\r");
  EXPECT_TRUE(server.waitForReceived(dontBinary));  // it heard the change acknowledged
  ASSERT_TRUE(server.send(std::string("\0B", 2)));
  EXPECT_EQ(readAvailable(port, 1), "B");
}

TEST(NetworkPortTest, AddressesThatReachNoServer) {
  struct Case {
    std::string name;
    const char* text;
  };
  FakeSerialServer gone(FakeSerialServer::Mode::Silent);
  const std::string closedPort = gone.hostPort();
  const Case cases[] = {
      {"rfc2217://nosuch.invalid:7000", "name not found"},
      {"tcp://host:70000", "not an address of the form rfc2217://host:port or tcp://host:port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerialPort port;
    CaptureStdout();
    EXPECT_EQ(port.open(c.name.c_str()), 1);
    GetCapturedStdout();
    EXPECT_EQ(port.devicePath, c.name);
    EXPECT_STREQ(port.openFailure.systemText, c.text);
  }
  // After a failed network open, a device name is a device again.
  SerialPort port;
  CaptureStdout();
  port.open("tcp://host:70000");
  EXPECT_NE(port.open("/nonexistent/ttyUSB0"), 0);
  GetCapturedStdout();
  EXPECT_EQ(port.openFailure.cause, OpenFailureCause::NoDevice);
  EXPECT_EQ(port.openFailure.network, NetworkFailure::None);
}

TEST(NetworkPortTest, AConnectionLostMidTransferFailsTheReadsLikeAPulledAdapter) {
  FakeSerialServer server(FakeSerialServer::Mode::Rfc2217);
  ASSERT_TRUE(server.ready());
  SerialPort port;
  ASSERT_EQ(openQuietly(port, server), 0);
  ASSERT_TRUE(server.send("?0"));
  EXPECT_EQ(readAvailable(port, 2), "?0");
  server.dropClient();
  CaptureStdout();
  EXPECT_EQ(port.readByte(), 0);
  EXPECT_TRUE(port.hasTimedOut());
  // Each attempt fails at once on the closed connection, as on a removed adapter.
  EXPECT_EQ(GetCapturedStdout(),
            "error during read-op\nerror during read-op\nerror during read-op\n");
  CaptureStdout();
  const uint8_t command[] = {'R', 'B', '\r', '\n'};
  port.write(command, sizeof command);
  port.write(command, sizeof command);  // the first may still reach the socket's buffer
  EXPECT_NE(GetCapturedStdout().find("Error during Write-Operation\n"), std::string::npos);
}

TEST(NetworkPortTest, AnIpv6LiteralInBracketsConnects) {
  FakeSerialServer server(FakeSerialServer::Mode::Rfc2217, AF_INET6);
  if (!server.ready()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  SerialPort port;
  CaptureStdout();
  EXPECT_EQ(port.open(("rfc2217://[::1]:" + server.hostPort("").substr(1)).c_str()), 0);
  GetCapturedStdout();
  EXPECT_TRUE(port.isOpen);
}

TEST(NetworkPortTest, AnUnencryptedAddressOffThisMachineIsWarnedAboutOnce) {
  const std::string host = outsideAddress();
  if (host.empty()) GTEST_SKIP() << "no address but loopback on this machine";
  FakeSerialServer first(FakeSerialServer::Mode::Silent, AF_INET, true);
  FakeSerialServer second(FakeSerialServer::Mode::Silent, AF_INET, true);
  ASSERT_TRUE(first.ready() && second.ready());
  const std::string address = "tcp://" + first.hostPort(host);
  CaptureStderr();
  CaptureStdout();
  for (FakeSerialServer* server : {&first, &second}) {
    SerialPort port;
    EXPECT_EQ(port.open(("tcp://" + server->hostPort(host)).c_str()), 0);
  }
  GetCapturedStdout();
  EXPECT_EQ(GetCapturedStderr(),
            "Warning: " + address +
                " is not encrypted: anyone on the way can read the board's configuration, DTMF "
                "PIN included, and change it. Reach remote sites through an SSH tunnel (README, "
                "\"Remote sites\").\n");
}

}  // namespace
