// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/PortDiscovery.h"

#include <cstdlib>
#include <cstring>

int comPortNumber(const char* portName) {
  if (std::strncmp(portName, "COM", 3) != 0 || portName[3] < '1' || portName[3] > '4' ||
      portName[4] != '\0') {
    return 0;
  }
  return portName[3] - '0';
}

std::string comPortVariable(const char* portName) {
  return comPortNumber(portName) == 0 ? std::string() : std::string("QUORVANE_") + portName;
}

const char* configuredComDevice(const char* portName) {
  const std::string variable = comPortVariable(portName);
  if (variable.empty()) return nullptr;
  const char* configured = std::getenv(variable.c_str());
  return configured != nullptr && configured[0] != '\0' ? configured : nullptr;
}

std::optional<SerialDevice> posixPortDevice(const char* portName,
                                            const std::vector<SerialDevice>& found) {
  const int number = comPortNumber(portName);
  if (number == 0) return std::nullopt;
  if (const char* configured = configuredComDevice(portName)) return SerialDevice{configured, ""};
  if (static_cast<size_t>(number) > found.size()) return std::nullopt;
  return found[number - 1];
}
