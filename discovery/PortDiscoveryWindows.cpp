// SPDX-License-Identifier: GPL-3.0-or-later
// Serial ports on Windows, from the system's list of them in the registry
// (HARDWARE\DEVICEMAP\SERIALCOMM): each value names a device ("\Device\Serial0", "\Device\VCP0"
// for an FTDI adapter) and holds the port it has ("COM1", "COM7").

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/PortDiscovery.h"

namespace {

// n for "COMn" (any number of digits), else 0.
unsigned long comNumber(const std::string& name) {
  if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return 0;
  if (name.find_first_not_of("0123456789", 3) != std::string::npos) return 0;
  return std::strtoul(name.c_str() + 3, nullptr, 10);
}

}  // namespace

std::vector<SerialDevice> findWindowsSerialDevices(const std::vector<SerialCommEntry>& list) {
  std::vector<SerialDevice> ports;
  for (const SerialCommEntry& entry : list) {
    if (comNumber(entry.portName) == 0) continue;  // not a port a program can open by name
    const bool known = std::any_of(ports.begin(), ports.end(), [&](const SerialDevice& port) {
      return port.path == entry.portName;
    });
    if (!known) ports.push_back({entry.portName, entry.deviceName});
  }
  std::stable_sort(ports.begin(), ports.end(), [](const SerialDevice& a, const SerialDevice& b) {
    return comNumber(a.path) < comNumber(b.path);
  });
  return ports;
}

std::optional<SerialDevice> windowsPortDevice(const char* portName,
                                              const std::vector<SerialDevice>& found) {
  if (comPortNumber(portName) == 0) return std::nullopt;
  for (const SerialDevice& port : found) {
    if (port.path == portName) return port;
  }
  return std::nullopt;
}
