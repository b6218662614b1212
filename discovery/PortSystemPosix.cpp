// SPDX-License-Identifier: GPL-3.0-or-later
// The port search of Linux and macOS: their device tree, with $QUORVANE_COMn before it.

#include <string>
#include <utility>
#include <vector>

#include "discovery/PortDiscovery.h"
#include "discovery/SystemTree.h"

namespace {

#ifdef __APPLE__
constexpr auto findSystemDevices = findMacSerialDevices;
#else
constexpr auto findSystemDevices = findLinuxSerialDevices;
#endif

}  // namespace

bool everyComNameIsAPort() {
  return false;
}

std::vector<SerialDevice> findSerialDevices(const std::string& root) {
  std::vector<SerialDevice> found;
  for (std::string& path : findSystemDevices(systemTreeRoot(root))) {
    found.push_back({std::move(path), ""});
  }
  return found;
}

std::optional<SerialDevice> portDevice(const char* portName,
                                       const std::vector<SerialDevice>& found) {
  return posixPortDevice(portName, found);
}

std::string portDevicePath(const char* portName, const char* configured, const std::string& root) {
  const int number = comPortNumber(portName);
  if (number == 0) return portName;
  if (configured != nullptr) return configured;
  // Searched only when the n-th device found is the answer.
  const std::vector<SerialDevice> found = findSerialDevices(root);
  return static_cast<size_t>(number) <= found.size() ? found[number - 1].path : std::string();
}
