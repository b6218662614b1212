// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/PortDiscovery.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Resolves a port name in steps: its form is checked, its number is limited to the ports offered,
// and then an environment variable is tried before the list of found devices.
bool isComName(const char* name, ComLetters letters) {
  const char* const com = "COM";
  for (int i = 0; i < 3; ++i) {
    const char c = letters == ComLetters::AnyCase
                       ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])))
                       : name[i];
    // A name shorter than three letters fails here at its terminator, so nothing beyond it is
    // read.
    if (c != com[i]) return false;
  }
  const char* digits = name + 3;
  return *digits != '\0' && std::strspn(digits, "0123456789") == std::strlen(digits);
}

unsigned long comNumber(const char* name) {
  return isComName(name) ? std::strtoul(name + 3, nullptr, 10) : 0;
}

int comPortNumber(const char* portName) {
  const unsigned long number = comNumber(portName);
  // The length check turns away "COM01", whose number is also 1.
  return number >= 1 && number <= ComPortNames.size() && std::strlen(portName) == 4
             ? static_cast<int>(number)
             : 0;
}

std::string comPortVariable(const char* portName) {
  const int number = comPortNumber(portName);
  return number == 0 ? std::string() : "QUORVANE_COM" + std::to_string(number);
}

const char* configuredComDevice(const char* portName) {
  const std::string variable = comPortVariable(portName);
  if (variable.empty()) return nullptr;
  const char* configured = std::getenv(variable.c_str());
  // The pointer leads into the environment, so a later change to the variable may invalidate it.
  return configured != nullptr && configured[0] != '\0' ? configured : nullptr;
}

std::optional<SerialDevice> posixPortDevice(const char* portName,
                                            const std::vector<SerialDevice>& found) {
  const int number = comPortNumber(portName);
  if (number == 0) return std::nullopt;
  if (const char* configured = configuredComDevice(portName)) return SerialDevice{configured, ""};
  // COM3 takes found[2] and needs at least three devices; a configured device has already
  // returned, even with none found.
  if (static_cast<size_t>(number) > found.size()) return std::nullopt;
  return found[number - 1];
}
