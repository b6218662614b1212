// SPDX-License-Identifier: GPL-3.0-or-later
// Serial ports on Windows, from the system's list of them in the registry
// (HARDWARE\DEVICEMAP\SERIALCOMM): each value names a device ("\Device\Serial0", "\Device\VCP0"
// for an FTDI adapter) and holds the port it has ("COM1", "COM7").

#include <algorithm>
#include <string>
#include <vector>

#include "discovery/PortDiscovery.h"

std::vector<SerialDevice> findWindowsSerialDevices(const std::vector<SerialCommEntry>& list) {
  std::vector<SerialDevice> ports;
  for (const SerialCommEntry& entry : list) {
    if (comNumber(entry.portName.c_str()) == 0) continue;  // not a port a program can open by name
    const bool known = std::any_of(ports.begin(), ports.end(), [&](const SerialDevice& port) {
      return port.path == entry.portName;
    });
    if (!known) ports.push_back({entry.portName, entry.deviceName});
  }
  std::stable_sort(ports.begin(), ports.end(), [](const SerialDevice& a, const SerialDevice& b) {
    return comNumber(a.path.c_str()) < comNumber(b.path.c_str());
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
