// SPDX-License-Identifier: GPL-3.0-or-later
// Serial devices on macOS: the call-out nodes /dev/cu.*, which open without waiting for carrier
// (the /dev/tty.* twins would block in open until the modem line rises).

#include <filesystem>
#include <string>
#include <vector>

#include "discovery/DeviceNames.h"
#include "discovery/PortDiscovery.h"

namespace fs = std::filesystem;

namespace {

// Nodes every Mac has and no board hangs on.
bool isSystemNode(const std::string& name) {
  return name == "cu.Bluetooth-Incoming-Port" || name == "cu.debug-console";
}

// cu.usbserial-..., cu.usbmodem..., cu.wchusbserial...: the USB adapters, which come first.
bool isUsbNode(const std::string& name) {
  return name.find("usb") != std::string::npos;
}

}  // namespace

std::vector<std::string> findMacSerialDevices(const std::string& rootText) {
  const fs::path dev = (fs::path(rootText) / "dev").lexically_normal();
  std::vector<std::string> usb;
  std::vector<std::string> others;
  for (const std::string& name : namesIn(dev.string())) {
    if (name.rfind("cu.", 0) != 0 || isSystemNode(name)) continue;
    (isUsbNode(name) ? usb : others).push_back((dev / name).string());
  }
  usb.insert(usb.end(), others.begin(), others.end());
  return usb;
}
