// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

// A /dev and /sys tree in a temporary folder, as the port search reads them: device nodes are
// plain files, sysfs entries plain folders.
class FakeDeviceTree {
 public:
  FakeDeviceTree() {
    char pattern[] = "/tmp/quorvane-tree-XXXXXX";
    if (mkdtemp(pattern) != nullptr) root = pattern;
  }
  ~FakeDeviceTree() {
    std::error_code error;
    if (!root.empty()) std::filesystem::remove_all(root, error);
  }
  FakeDeviceTree(const FakeDeviceTree&) = delete;
  FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

  std::string dev(const std::string& name) const { return root + "/dev/" + name; }

  void node(const std::string& name) const {
    std::filesystem::create_directories(root + "/dev");
    std::ofstream(dev(name)).put('\0');
  }
  // A tty the kernel lists; with hardware behind it when it has a device, uartType < 0: no type
  // file (a driver outside serial core).
  void sysTty(const std::string& name, bool hasDevice, int uartType = -1) const {
    const std::string entry = root + "/sys/class/tty/" + name;
    std::filesystem::create_directories(entry);
    if (hasDevice) std::filesystem::create_directories(entry + "/device");
    if (uartType >= 0) std::ofstream(entry + "/type") << uartType << '\n';
  }
  // udev's link in /dev/serial/by-id, pointing at target as given ("../../ttyUSB0").
  void byId(const std::string& name, const std::string& target) const {
    const std::string folder = root + "/dev/serial/by-id";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(target, folder + "/" + name);
  }

  // Any file under root, with its folders.
  void file(const std::string& path, const std::string& text) const {
    const std::filesystem::path full = std::filesystem::path(root) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << text;
  }
  // A running process, as /proc shows its name.
  void process(int pid, const std::string& name) const {
    file("proc/" + std::to_string(pid) + "/comm", name + "\n");
  }
  // A USB device in sysfs ("1-1", vendor and product as "1a86", serial "" for none) with one
  // interface, bound to driver ("" for none); with tty (ttyUSB0, ttyACM0) the serial device its
  // driver made, in sysfs and /dev.
  void usbDevice(const std::string& name, const std::string& vendor, const std::string& product,
                 const std::string& serial, const std::string& driver,
                 const std::string& tty = "") const {
    const std::string device = "sys/bus/usb/devices/" + name;
    file(device + "/idVendor", vendor + "\n");
    file(device + "/idProduct", product + "\n");
    if (!serial.empty()) file(device + "/serial", serial + "\n");
    const std::string interface = root + "/" + device + "/" + name + ":1.0";
    std::filesystem::create_directories(interface);
    if (!driver.empty()) {
      std::filesystem::create_symlink("../../../../bus/usb/drivers/" + driver,
                                      interface + "/driver");
    }
    if (tty.empty()) return;
    // usb-serial drivers put the port in the interface, cdc-acm a tty folder.
    const bool acm = tty.rfind("ttyACM", 0) == 0;
    std::filesystem::create_directories(interface + (acm ? "/tty/" : "/" + tty + "/tty/") + tty);
    node(tty);
    sysTty(tty, true);
  }

  // The machine of the new user: a USB adapter, and the four ttyS nodes every PC has, which
  // serial core registers with no UART behind them.
  void adapterAndPhantomUarts() const {
    node("ttyUSB0");
    sysTty("ttyUSB0", true);
    byId("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
    for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"}) {
      node(name);
      sysTty(name, true, 0);
    }
  }

  std::string root;
};
