// SPDX-License-Identifier: GPL-3.0-or-later
// The USB serial bridges over fake /sys, /dev, /proc and udev trees: which chip is plugged in,
// and why it has no serial device.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "discovery/PortDiscovery.h"
#include "discovery/SystemTree.h"
#include "discovery/UsbBridges.h"
#include "tests/support/FakeDeviceTree.h"

namespace {

using Devices = std::vector<std::string>;

constexpr const char* GenericRules = "usr/lib/udev/rules.d/90-brltty-usb-generic.rules";
constexpr const char* Ch340Rule =
    "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", GOTO=\"brltty_usb_run\"\n";

TEST(UsbBridges, EachBridgeWithItsChipSerialDriverAndTty) {
  FakeDeviceTree tree;
  tree.usbDevice("1-1", "0403", "6001", "A50285BI", "ftdi_sio", "ttyUSB0");
  tree.usbDevice("1-2", "1a86", "7523", "", "usbfs");
  tree.usbDevice("1-10", "1a86", "55d4", "5434", "cdc_acm", "ttyACM0");
  tree.usbDevice("2-1", "046d", "c52b", "", "usbhid");  // a mouse receiver: no bridge
  tree.usbDevice("usb1", "1d6b", "0002", "0000:00:14.0", "hub");
  tree.file("sys/bus/usb/devices/1-1:1.0/bInterfaceClass", "ff\n");  // interfaces lie beside

  const auto bridges = findUsbBridges(tree.root);
  ASSERT_TRUE(bridges);
  ASSERT_EQ(bridges->size(), 3u);
  const UsbBridge& ftdi = (*bridges)[0];
  EXPECT_EQ(ftdi.chip, "FT232R");
  EXPECT_EQ(ftdi.article, "an");
  EXPECT_EQ(ftdi.vendor, 0x0403);
  EXPECT_EQ(ftdi.product, 0x6001);
  EXPECT_EQ(ftdi.serial, "A50285BI");
  EXPECT_EQ(ftdi.driver, "ftdi_sio");
  EXPECT_EQ(ftdi.ttys, Devices{tree.dev("ttyUSB0")});
  const UsbBridge& ch340 = (*bridges)[1];
  EXPECT_EQ(ch340.chip, "CH340");
  EXPECT_EQ(ch340.article, "a");
  EXPECT_EQ(ch340.serial, "");
  EXPECT_EQ(ch340.driver, "usbfs");
  EXPECT_EQ(ch340.ttys, Devices{});
  const UsbBridge& ch9102 = (*bridges)[2];  // 1-10 after 1-2: counted, not spelled
  EXPECT_EQ(ch9102.chip, "CH9102");
  EXPECT_EQ(ch9102.ttys, Devices{tree.dev("ttyACM0")});
  // The bridges' serial devices are the ports the search finds.
  EXPECT_EQ(findLinuxSerialDevices(tree.root), (Devices{tree.dev("ttyACM0"), tree.dev("ttyUSB0")}));
}

TEST(UsbBridges, NoUsbBusToLookAtOrNothingPluggedIn) {
  FakeDeviceTree tree;
  EXPECT_FALSE(findUsbBridges(tree.root));  // no /sys: another system
  tree.file("sys/bus/usb/devices/.keep", "");
  const auto bridges = findUsbBridges(tree.root);
  ASSERT_TRUE(bridges);
  EXPECT_TRUE(bridges->empty());
}

struct TroubleCase {
  const char* name;
  std::string driver;
  std::function<void(const FakeDeviceTree&)> setUp;
  BridgeTrouble expected;
};

// The rules and processes of each case, and why the CH340 has no tty under them.
const TroubleCase troubleCases[] = {
    {"brltty's generic rule names the chip", "usbfs",
     [](const FakeDeviceTree& t) { t.file(GenericRules, Ch340Rule); },
     BridgeTrouble::TakenByBrltty},
    {"the older single rules file, chip in upper case", "",
     [](const FakeDeviceTree& t) {
       t.file("lib/udev/rules.d/85-brltty.rules", "ENV{PRODUCT}==\"1A86/7523/*\", GOTO=\"x\"\n");
     },
     BridgeTrouble::TakenByBrltty},
    {"a rule by idVendor and idProduct", "usbfs",
     [](const FakeDeviceTree& t) {
       t.file("etc/udev/rules.d/60-brltty-local.rules",
              "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", "
              "RUN+=\"x\"\n");
     },
     BridgeTrouble::TakenByBrltty},
    {"brltty runs, no rule", "", [](const FakeDeviceTree& t) { t.process(812, "brltty"); },
     BridgeTrouble::TakenByBrltty},
    {"the generic rule masked in /etc: the targeted fix", "usbfs",
     [](const FakeDeviceTree& t) {
       t.file(GenericRules, Ch340Rule);
       t.file("etc/udev/rules.d/90-brltty-usb-generic.rules", "");
     },
     BridgeTrouble::NoTty},
    {"the chip's line commented out", "",
     [](const FakeDeviceTree& t) { t.file(GenericRules, std::string("# ") + Ch340Rule); },
     BridgeTrouble::NoDriver},
    {"a rule for another chip", "",
     [](const FakeDeviceTree& t) {
       t.file(GenericRules,
              "ENV{PRODUCT}==\"1a86/75230/*\", GOTO=\"x\"\n"
              "ENV{PRODUCT}==\"11a86/7523/*\", GOTO=\"x\"\n");
     },
     BridgeTrouble::NoDriver},
    {"the chip's ids in a rule file not brltty's", "",
     [](const FakeDeviceTree& t) { t.file("lib/udev/rules.d/99-other.rules", Ch340Rule); },
     BridgeTrouble::NoDriver},
    {"other programs run", "ch341",
     [](const FakeDeviceTree& t) {
       t.process(1, "systemd");
       t.process(700, "brltty-ctb");
       t.file("proc/self/comm", "brltty\n");  // not a process entry
     },
     BridgeTrouble::NoTty},
};

// One CH340 without its tty, under the rules and processes each case sets up.
TEST(UsbBridges, WhyABridgeHasNoSerialDevice) {
  for (const TroubleCase& c : troubleCases) {
    SCOPED_TRACE(c.name);
    FakeDeviceTree tree;
    tree.usbDevice("3-8.3", "1a86", "7523", "", c.driver);
    c.setUp(tree);
    const auto bridges = findUsbBridges(tree.root);
    ASSERT_TRUE(bridges && bridges->size() == 1);
    EXPECT_EQ(bridgeTrouble(tree.root, bridges->front()), c.expected);
  }
}

// The forms rules files write a chip in, each in brltty's generic rules file: whether it names
// the CH340 (1a86:7523) as udev would match it.
TEST(BrlttyRules, EveryFormARulesFileWritesTheChipInCounts) {
  const struct Case {
    const char* rule;
    bool names;
  } cases[] = {
      {"ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"x\"", true},
      {"ENV{PRODUCT} == \"1a86/7523/*\", GOTO=\"x\"", true},
      {"ENV{PRODUCT}==\"1A86/7523/*\"", true},
      {"ENV{PRODUCT}==\"1a86/7523*\"", true},
      {"ENV{PRODUCT}==\"1a86/7523/[0-9]*\"", true},
      {"ENV{PRODUCT}==\"10c4/ea60/*|1a86/7523/*\"", true},
      {"ENV{PRODUCT}==\"1a86/7523/*|10c4/ea60/*\"", true},
      {"ENV{PRODUCT}==\"1a86/55d4/*|10c4/ea60/*\"", false},
      {"ENV{PRODUCT}!=\"1a86/7523/*\", GOTO=\"x\"", false},
      {"ENV{PRODUCT}=\"1a86/7523/264\"", false},  // an assignment matches nothing
      {"SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\"", true},
      {"ATTRS{idVendor}==\"1A86\", ATTRS{idProduct}==\"7523\"", true},
      {"ATTRS{idProduct}==\"7523\", ATTRS{idVendor}==\"1a86\"", true},
      {"ATTRS{idVendor} == \"1a86\" , ATTRS{idProduct} == \"7523\"", true},
      {"ATTRS{idVendor}==\"1a86\",\tATTRS{idProduct}==\"7523\"", true},
      {"ATTRS{idVendor}==\"1a86\", \\\n  ATTRS{idProduct}==\"7523\", GOTO=\"x\"", true},
      {"ATTRS{idVendor}==\"1a86\", \\\n  ATTRS{idProduct}==\"5523\", GOTO=\"x\"", false},
      {"ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"5523|7523\"", true},
      {"ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"75*\"", true},
      {"ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"752?\"", true},
      {"ATTRS{idVendor}==\"1a86\", RUN+=\"x\"", true},  // every product of the vendor
      {"ENV{ID_VENDOR_ID}==\"1a86\", ENV{ID_MODEL_ID}==\"7523\"", true},
      {"ATTR{idVendor}==\"1a86\", ATTR{idProduct}==\"7523\"", true},
      {"SYSFS{idVendor}==\"1a86\", SYSFS{idProduct}==\"7523\"", true},
      {"ATTRS{idVendor}==\"7523\", ATTRS{idProduct}==\"1a86\"", false},  // swapped
      {"ATTRS{idVendor}!=\"1a86\", ATTRS{idProduct}==\"7523\"", false},
      {"ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7524\"", false},
      {"ATTRS{idVendor}==\"1a860\", ATTRS{idProduct}==\"7523\"", false},
      {"ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"5523|55d4\"", false},
      {"ATTRS{idProduct}==\"7523\"", false},  // no vendor: not this chip alone
      {"  # ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\"", false},
      {"# SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\"", false},
      {"#ENV{PRODUCT}==\"1a86/7523/*\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    FakeDeviceTree tree;
    tree.file(GenericRules, std::string("# brltty's generic chips\n") + c.rule + "\n");
    EXPECT_EQ(brlttyRuleCovers(tree.root, 0x1a86, 0x7523), c.names);
  }
  // Hex without leading zeros in PRODUCT, with them in the ids: the FT232R, 0403:6001.
  const struct Case ftdi[] = {
      {"ENV{PRODUCT}==\"403/6001/*\"", true},
      {"ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\"", true},
      {"ENV{PRODUCT}==\"0403/6001/*\"", false},  // the kernel writes 403: udev matches nothing
  };
  for (const Case& c : ftdi) {
    SCOPED_TRACE(c.rule);
    FakeDeviceTree tree;
    tree.file(GenericRules, std::string(c.rule) + "\r\n");
    EXPECT_EQ(brlttyRuleCovers(tree.root, 0x0403, 0x6001), c.names);
  }
}

TEST(UsbBridges, ABridgeWithItsTtyHasNoTroubleWhateverRuns) {
  FakeDeviceTree tree;
  tree.usbDevice("1-1", "10c4", "ea60", "0001", "cp210x", "ttyUSB0");
  tree.process(812, "brltty");
  const auto bridges = findUsbBridges(tree.root);
  ASSERT_TRUE(bridges && bridges->size() == 1);
  EXPECT_EQ(bridgeTrouble(tree.root, bridges->front()), BridgeTrouble::None);
}

TEST(UsbBridges, TheVariableMovesTheSystemsTree) {
  FakeDeviceTree tree;
  tree.usbDevice("1-1", "067b", "2303", "", "pl2303", "ttyUSB0");
  tree.process(42, "ModemManager");
  setenv("QUORVANE_DEVICE_ROOT", tree.root.c_str(), 1);
  const auto bridges = findUsbBridges("/");
  const std::vector<SerialDevice> found = findSerialDevices();
  const bool running = isProgramRunning("/", "ModemManager");
  const std::string other = systemTreeRoot("/elsewhere");
  unsetenv("QUORVANE_DEVICE_ROOT");
  ASSERT_TRUE(bridges && bridges->size() == 1);
  EXPECT_EQ(bridges->front().chip, "PL2303");
  EXPECT_EQ(found, (std::vector<SerialDevice>{{tree.dev("ttyUSB0"), ""}}));
  EXPECT_TRUE(running);
  EXPECT_EQ(other, "/elsewhere");         // a root given outright stays
  setenv("QUORVANE_DEVICE_ROOT", "", 1);  // empty counts as not set
  EXPECT_EQ(systemTreeRoot("/"), "/");
  unsetenv("QUORVANE_DEVICE_ROOT");
}

TEST(ModemManagerProbe, OnlyWhileItRunsAndTheDeviceIsNew) {
  FakeDeviceTree tree;
  tree.node("ttyUSB0");
  const std::string device = tree.dev("ttyUSB0");
  const std::time_t now = std::time(nullptr);
  EXPECT_FALSE(mayBeModemManagerProbe(tree.root, device, now));  // not running
  tree.process(977, "ModemManager");
  EXPECT_TRUE(mayBeModemManagerProbe(tree.root, device, now));
  EXPECT_TRUE(mayBeModemManagerProbe(tree.root, device, now + ModemManagerProbeSeconds - 1));
  EXPECT_FALSE(mayBeModemManagerProbe(tree.root, device, now + ModemManagerProbeSeconds + 2));
  EXPECT_FALSE(mayBeModemManagerProbe(tree.root, tree.dev("ttyUSB1"), now));  // not there
  EXPECT_FALSE(mayBeModemManagerProbe(tree.root, "", now));
}

}  // namespace
