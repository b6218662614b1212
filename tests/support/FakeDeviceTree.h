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
