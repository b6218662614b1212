// SPDX-License-Identifier: GPL-3.0-or-later
// What a port name stands for when a job opens its port, and the names too long to hold: each is
// refused whole, before anything is opened, never cut to a name that opens something else.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "port/PortName.h"
#include "port/SerialPort.h"
#include "port/network/NetworkPort.h"
#include "tests/port/PtyController.h"
#include "tests/port/network/FakeSerialServer.h"
#include "tests/support/FakeDeviceTree.h"
#include "tests/support/TempDir.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const char* const ComVariables[] = {"QUORVANE_COM1", "QUORVANE_COM2", "QUORVANE_COM3",
                                    "QUORVANE_COM4"};

class PortNameTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tree.root.empty());
    for (const char* variable : ComVariables) unsetenv(variable);
    tree.adapterAndPhantomUarts();  // one USB adapter: COM1
  }
  void TearDown() override {
    for (const char* variable : ComVariables) unsetenv(variable);
  }
  ResolvedPort resolve(const std::string& name) const {
    return resolvePort(name.c_str(), tree.root.c_str());
  }
  FakeDeviceTree tree;
};

TEST_F(PortNameTest, EachNameStandsForADeviceAnAddressOrARefusal) {
  setenv("QUORVANE_COM3", "rfc2217://[::1]:7000", 1);
  setenv("QUORVANE_COM4", "/dev/pts/7", 1);
  const struct Case {
    std::string name;
    PortKind kind;
    std::string device;
  } cases[] = {
      {"COM1", PortKind::Device, tree.dev("ttyUSB0")},
      {"COM2", PortKind::Device, ""},  // fewer devices than the number: none
      {"COM3", PortKind::Network, "rfc2217://[::1]:7000"},
      {"COM4", PortKind::Device, "/dev/pts/7"},
      {"/dev/ttyUSB3", PortKind::Device, "/dev/ttyUSB3"},
      {"com1", PortKind::Device, "com1"},  // no COM name: a path
      {"COM5", PortKind::Device, "COM5"},
      {"TCP://site-7.example:7000", PortKind::Network, "TCP://site-7.example:7000"},
      {"tcp://host:70000", PortKind::Refused, "tcp://host:70000"},
      {"rfc2217://:7000", PortKind::Refused, "rfc2217://:7000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResolvedPort resolved = resolve(c.name);
    EXPECT_EQ(resolved.kind, c.kind);
    EXPECT_EQ(resolved.device, c.device);
    if (c.kind == PortKind::Refused) {
      EXPECT_EQ(resolved.refusal.network, NetworkFailure::BadAddress);
      EXPECT_STREQ(resolved.refusal.systemText,
                   "not an address of the form rfc2217://host:port or tcp://host:port");
    }
  }
  const ResolvedPort com3 = resolve("COM3");
  EXPECT_EQ(com3.address.scheme, NetworkScheme::Rfc2217);
  EXPECT_STREQ(com3.address.host, "::1");
  EXPECT_STREQ(com3.address.port, "7000");
  const ResolvedPort site = resolve("TCP://site-7.example:7000");
  EXPECT_EQ(site.address.scheme, NetworkScheme::Tcp);
  EXPECT_STREQ(site.address.host, "site-7.example");
}

// 271 bytes fit, the longest address the network port holds among them; 272 and more are
// refused with their length, and say where the name came from.
TEST_F(PortNameTest, ALongerNameThanFitsIsRefusedWithItsLengthNeverCut) {
  EXPECT_EQ(PortNameCapacity, 272u);
  const std::string longestHost(255, 'h');
  const std::string longestAddress = "tcp://" + longestHost + ":65535";  // 267 bytes
  const ResolvedPort address = resolve(longestAddress);
  ASSERT_EQ(address.kind, PortKind::Network);
  EXPECT_EQ(address.address.host, longestHost);
  EXPECT_STREQ(address.address.port, "65535");
  EXPECT_EQ(address.device, longestAddress);

  const std::string fits = "/dev/" + std::string(266, 'x');  // 271 bytes
  const ResolvedPort path = resolve(fits);
  EXPECT_EQ(path.kind, PortKind::Device);
  EXPECT_EQ(path.device, fits);

  const struct Case {
    std::string name;
    size_t length;
  } tooLong[] = {
      {fits + "y", 272},
      {"/dev/" + std::string(295, 'x'), 300},
      {"tcp://" + std::string(288, 'h') + ":47202", 300},
  };
  for (const Case& c : tooLong) {
    SCOPED_TRACE(c.length);
    ASSERT_EQ(c.name.size(), c.length);
    const ResolvedPort refused = resolve(c.name);
    EXPECT_EQ(refused.kind, PortKind::Refused);
    EXPECT_EQ(refused.refusal.cause, OpenFailureCause::NameTooLong);
    EXPECT_EQ(refused.refusal.nameLength, c.length);
    EXPECT_STREQ(refused.refusal.nameVariable, "");
    EXPECT_STREQ(refused.device, "");
  }

  // The same rule for what a variable names.
  setenv("QUORVANE_COM2", ("tcp://" + std::string(288, 'h') + ":47202").c_str(), 1);
  const ResolvedPort variable = resolve("COM2");
  EXPECT_EQ(variable.kind, PortKind::Refused);
  EXPECT_EQ(variable.refusal.cause, OpenFailureCause::NameTooLong);
  EXPECT_EQ(variable.refusal.nameLength, 300u);
  EXPECT_STREQ(variable.refusal.nameVariable, "QUORVANE_COM2");
  setenv("QUORVANE_COM2", fits.c_str(), 1);
  EXPECT_EQ(resolve("COM2").device, fits);
}

// A name whose first 271 bytes lead to a real port: the open refuses the whole name, writes no
// system error, and the port it would have reached by a cut stays free.
TEST(PortNameOpen, ATooLongNameOpensNothingNotEvenWhatItsCutWouldName) {
  PtyController pty;
  ASSERT_TRUE(pty.ready());
  const std::filesystem::path dir = makeTempDir("quorvane-names-");
  ASSERT_FALSE(dir.empty());
  std::string prefix = dir.string() + "/";
  const std::string cut = prefix + std::string(PortNameCapacity - 1 - prefix.size(), 'p');
  ASSERT_EQ(cut.size(), 271u);
  ASSERT_EQ(symlink(pty.path.c_str(), cut.c_str()), 0);
  const std::string name = cut + std::string(29, 'q');  // 300 bytes

  SerialPort port;
  CaptureStdout();
  EXPECT_EQ(port.open(name.c_str()), 1);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_FALSE(port.isOpen);
  EXPECT_STREQ(port.devicePath, "");
  EXPECT_EQ(port.openFailure.cause, OpenFailureCause::NameTooLong);
  EXPECT_EQ(port.openFailure.nameLength, 300u);
  EXPECT_EQ(port.openFailure.systemError, 0u);

  // Nothing holds the port: another opener gets it, and the name that fits opens it too.
  SerialPort other;
  CaptureStdout();
  EXPECT_EQ(other.open(cut.c_str()), 0);
  GetCapturedStdout();
  EXPECT_STREQ(other.devicePath, cut.c_str());
  other.close();
  std::filesystem::remove_all(dir);
}

// 200 bytes of network address reach the server on loopback: an IPv4 address written with
// leading zeros (0177 octal is 127), which the system's name lookup takes as it stands.
TEST(PortNameOpen, ATwoHundredByteNetworkAddressConnects) {
  FakeSerialServer server(FakeSerialServer::Mode::Silent);
  ASSERT_TRUE(server.ready());
  const std::string tail = server.hostPort("177.0.0.1");
  const std::string name = "tcp://" + std::string(200 - 6 - tail.size(), '0') + tail;
  ASSERT_EQ(name.size(), 200u);
  SerialPort port;
  CaptureStdout();
  ASSERT_EQ(port.open(name.c_str()), 0);
  GetCapturedStdout();
  EXPECT_STREQ(port.devicePath, name.c_str());
  const uint8_t command[] = {'V', '\r', '\n'};
  CaptureStdout();
  port.write(command, sizeof command);
  EXPECT_EQ(GetCapturedStdout(), "Message sent\n");
  EXPECT_TRUE(server.waitForReceived("V\r\n"));
  ASSERT_TRUE(server.send("OK\r"));
  uint8_t byte = 0;
  EXPECT_TRUE(port.readByteWithin(2000, byte));
  EXPECT_EQ(byte, 'O');
  port.close();
}

}  // namespace
