// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "discovery/PortDiscovery.h"
#include "tests/support/FakeDeviceTree.h"

namespace {

using Devices = std::vector<std::string>;

const char* const ComVariables[] = {"QUORVANE_COM1", "QUORVANE_COM2", "QUORVANE_COM3",
                                    "QUORVANE_COM4"};

class PortDiscoveryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tree.root.empty());
    for (const char* variable : ComVariables) unsetenv(variable);
  }
  void TearDown() override {
    for (const char* variable : ComVariables) unsetenv(variable);
  }
  // The new user's machine, and a virtual console.
  void adapterAndPhantomUarts() const {
    tree.adapterAndPhantomUarts();
    tree.sysTty("tty1", false);  // a virtual console
    tree.node("tty1");
  }
  std::string comPort(const char* name) const {
    return portDevicePath(name, configuredComDevice(name), tree.root);
  }

  FakeDeviceTree tree;
};

TEST_F(PortDiscoveryTest, ComOneIsTheAdapterAndThePhantomUartsAreNoPorts) {
  adapterAndPhantomUarts();
  EXPECT_EQ(findLinuxSerialDevices(tree.root), Devices{tree.dev("ttyUSB0")});
  EXPECT_EQ(comPort("COM1"), tree.dev("ttyUSB0"));
  for (const char* name : {"COM2", "COM3", "COM4"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(comPort(name), "");
  }
}

TEST_F(PortDiscoveryTest, TheVariableComesFirstAndOtherNamesStandAsTheyAre) {
  adapterAndPhantomUarts();
  setenv("QUORVANE_COM1", "/dev/pts/7", 1);
  setenv("QUORVANE_COM3", "/dev/ttyACM4", 1);
  setenv("QUORVANE_COM2", "", 1);  // empty counts as not set
  EXPECT_EQ(comPort("COM1"), "/dev/pts/7");
  EXPECT_EQ(comPort("COM2"), "");
  EXPECT_EQ(comPort("COM3"), "/dev/ttyACM4");
  EXPECT_EQ(comPort("COM4"), "");
  // The variable takes the port's place; it moves no other port up.
  unsetenv("QUORVANE_COM1");
  setenv("QUORVANE_COM2", "/dev/pts/8", 1);
  EXPECT_EQ(comPort("COM1"), tree.dev("ttyUSB0"));
  for (const char* name : {"COM5", "COM0", "COM1x", "com1", "/dev/ttyUSB3", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(comPort(name), name);
  }
}

TEST_F(PortDiscoveryTest, AdaptersByTheirStableNameThenUartsWithHardware) {
  // by-id order differs from the kernel's numbering: the name stays with the adapter.
  tree.node("ttyUSB0");
  tree.node("ttyUSB1");
  tree.sysTty("ttyUSB0", true);
  tree.sysTty("ttyUSB1", true);
  tree.byId("usb-Prolific_PL2303-if00-port0", "../../ttyUSB0");
  tree.byId("usb-FTDI_FT232R_A50285BI-if00-port0", "/dev/ttyUSB1");  // absolute: inside root
  tree.byId("usb-FTDI_FT232R_Z999-if00-port0", "../../ttyUSB9");     // left over, no node
  // An ACM board with no by-id link (no udev), and an adapter pulled whose entry lingers.
  tree.node("ttyACM0");
  tree.sysTty("ttyACM0", true);
  tree.sysTty("ttyUSB2", true);
  // UARTs in counting order; the phantom one and the virtual consoles are left out.
  for (const char* name : {"ttyS0", "ttyS2", "ttyS10", "ttyS1"}) tree.node(name);
  tree.sysTty("ttyS0", true, 4);
  tree.sysTty("ttyS1", true, 0);
  tree.sysTty("ttyS2", true, 4);
  tree.sysTty("ttyS10", true, 1);
  tree.node("ttyAMA0");
  tree.sysTty("ttyAMA0", true, 91);
  tree.node("tty0");
  tree.sysTty("tty0", false);
  tree.node("ptmx");
  tree.sysTty("ptmx", false);

  const Devices expected = {tree.dev("ttyUSB1"), tree.dev("ttyUSB0"), tree.dev("ttyACM0"),
                            tree.dev("ttyAMA0"), tree.dev("ttyS0"),   tree.dev("ttyS2"),
                            tree.dev("ttyS10")};
  EXPECT_EQ(findLinuxSerialDevices(tree.root), expected);
  EXPECT_EQ(findLinuxSerialDevices(tree.root + "/"), expected);
  const char* const names[] = {"COM1", "COM2", "COM3", "COM4"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(comPort(names[i]), expected[i]) << names[i];
}

TEST_F(PortDiscoveryTest, AnEmptyOrMissingTreeHasNoDevices) {
  EXPECT_EQ(findLinuxSerialDevices(tree.root), Devices{});
  EXPECT_EQ(findLinuxSerialDevices(tree.root + "/missing"), Devices{});
  EXPECT_EQ(findMacSerialDevices(tree.root), Devices{});
  EXPECT_EQ(comPort("COM1"), "");
}

TEST_F(PortDiscoveryTest, MacCallOutDevicesUsbFirstWithoutTheSystemNodes) {
  for (const char* name :
       {"cu.Bluetooth-Incoming-Port", "cu.debug-console", "cu.HC-05-DevB", "cu.usbserial-A50285BI",
        "tty.usbserial-A50285BI", "cu.usbmodem14101", "cu.usbmodem2101", "ttys000"}) {
    tree.node(name);
  }
  EXPECT_EQ(findMacSerialDevices(tree.root),
            (Devices{tree.dev("cu.usbmodem2101"), tree.dev("cu.usbmodem14101"),
                     tree.dev("cu.usbserial-A50285BI"), tree.dev("cu.HC-05-DevB")}));
}

// The registry's list as Windows keeps it: in no order, with values that are no port to open.
TEST(PortDiscoveryWindows, TheSystemsListByPortNumberEachPortItself) {
  const std::vector<SerialCommEntry> registry = {
      {"\\Device\\VCP0", "COM10"},     {"\\Device\\Serial0", "COM1"},
      {"\\Device\\Silabser0", "COM7"}, {"\\Device\\BthModem0", "COM3"},
      {"\\Device\\Parallel0", "LPT1"}, {"\\Device\\Serial1", "COM7"},
      {"\\Device\\Odd", "COM"},        {"\\Device\\Odd1", "COM2a"},
  };
  const std::vector<SerialDevice> found = findWindowsSerialDevices(registry);
  EXPECT_EQ(found, (std::vector<SerialDevice>{{"COM1", "\\Device\\Serial0"},
                                              {"COM3", "\\Device\\BthModem0"},
                                              {"COM7", "\\Device\\Silabser0"},
                                              {"COM10", "\\Device\\VCP0"}}));
  EXPECT_EQ(findWindowsSerialDevices({}), std::vector<SerialDevice>{});

  // A COM item stands for its own port, when listed; the variables count for nothing here.
  setenv("QUORVANE_COM2", "/dev/pts/7", 1);
  struct Case {
    const char* portName;
    std::optional<SerialDevice> device;
  } cases[] = {
      {"COM1", SerialDevice{"COM1", "\\Device\\Serial0"}},
      {"COM2", std::nullopt},
      {"COM3", SerialDevice{"COM3", "\\Device\\BthModem0"}},
      {"COM4", std::nullopt},
      {"COM10", std::nullopt},  // listed, but no item of the four
      {"\\\\.\\COM7", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portName);
    EXPECT_EQ(windowsPortDevice(c.portName, found), c.device);
  }
  unsetenv("QUORVANE_COM2");
}

// The one recogniser of COM names: which names are COM names at all, their number, and which of
// them are the four ports.
TEST(ComPortNames, WhatReadsAsAComNameAndItsNumber) {
  const struct Case {
    const char* name;
    bool upper;    // a COM name as Windows writes it
    bool anyCase;  // a COM name in any case
    unsigned long number;
    int port;  // 1 to 4 for the four ports
  } cases[] = {
      {"COM1", true, true, 1, 1},    {"COM4", true, true, 4, 4},
      {"COM5", true, true, 5, 0},    {"COM0", true, true, 0, 0},
      {"COM01", true, true, 1, 0},   {"COM10", true, true, 10, 0},
      {"com1", false, true, 0, 0},   {"cOm2", false, true, 0, 0},
      {"COM", false, false, 0, 0},   {"COM1x", false, false, 0, 0},
      {"COM 1", false, false, 0, 0}, {"/dev/ttyUSB0", false, false, 0, 0},
      {"", false, false, 0, 0},      {"CO", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isComName(c.name), c.upper);
    EXPECT_EQ(isComName(c.name, ComLetters::AnyCase), c.anyCase);
    EXPECT_EQ(comNumber(c.name), c.number);
    EXPECT_EQ(comPortNumber(c.name), c.port);
  }
}

TEST(ComPortNames, TheVariableOfEachAndItsLookup) {
  for (const char* name : ComPortNames) unsetenv(comPortVariable(name).c_str());
  EXPECT_EQ(comPortVariable("COM3"), "QUORVANE_COM3");
  EXPECT_EQ(comPortVariable("COM5"), "");
  EXPECT_EQ(comPortVariable("/dev/ttyUSB0"), "");
  setenv("QUORVANE_COM4", "/dev/ttyACM1", 1);
  setenv("QUORVANE_COM2", "", 1);
  EXPECT_STREQ(configuredComDevice("COM4"), "/dev/ttyACM1");
  EXPECT_EQ(configuredComDevice("COM2"), nullptr);
  EXPECT_EQ(configuredComDevice("COM1"), nullptr);
  setenv("QUORVANE_COM5", "/dev/ttyACM2", 1);
  EXPECT_EQ(configuredComDevice("COM5"), nullptr);
  for (const char* variable : {"QUORVANE_COM2", "QUORVANE_COM4", "QUORVANE_COM5"})
    unsetenv(variable);
}

}  // namespace
