// SPDX-License-Identifier: GPL-3.0-or-later
// ports: the serial devices found, and what COM1 to COM4 stand for.
#include <cstdlib>

#include "cli/Output.h"
#include "cli/Subcommand.h"
#include "device/PortDiscovery.h"

namespace {

int showPorts() {
  const std::vector<std::string> devices = findSerialDevices();
  printResult(devices.empty() ? "Serial devices found: none" : "Serial devices found:");
  for (const std::string& device : devices) printResult(("  " + device).c_str());
  for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) {
    const std::string device = portDevicePath(port, devices);
    std::string line = std::string(port) + "  " + (device.empty() ? "(no device)" : device);
    const std::string variable = std::string("QUORVANE_") + port;
    const char* configured = std::getenv(variable.c_str());
    if (configured != nullptr && configured[0] != '\0') line += "  ($" + variable + ")";
    printResult(line.c_str());
  }
  return ExitSuccess;
}

}  // namespace

Subcommand setupPorts(CLI::App& app, const Settings&) {
  CLI::App* ports =
      app.add_subcommand("ports", "The serial devices found, and what COM1 to COM4 stand for");
  return {ports, showPorts};
}
