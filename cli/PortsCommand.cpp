// SPDX-License-Identifier: GPL-3.0-or-later
// ports: the serial devices found, what COM1 to COM4 stand for, and the USB serial bridges.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/Output.h"
#include "cli/Subcommand.h"
#include "diagnostics/TerminalText.h"
#include "discovery/PortDiscovery.h"
#include "discovery/UsbBridges.h"

namespace {

// The USB serial bridges plugged in, each with the serial device bound to it or why there is
// none; nothing where the system has no USB bus to look at.
void printUsbBridges() {
  const std::optional<std::vector<UsbBridge>> bridges = findUsbBridges("/");
  if (!bridges) return;
  printResult(bridges->empty() ? "USB serial bridges: none" : "USB serial bridges:");
  for (const UsbBridge& bridge : *bridges) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", bridge.vendor, bridge.product);
    std::string line = "  " + bridge.chip + "  " + ids + "  ";
    line += bridge.serial.empty() ? "no serial number" : "serial " + bridge.serial;
    for (size_t i = 0; i < bridge.ttys.size(); ++i) line += (i == 0 ? "  " : ", ") + bridge.ttys[i];
    if (bridge.ttys.empty()) {
      line += "  no tty: " + bridgeTroubleText(bridgeTrouble("/", bridge), bridge);
    }
    printResult(terminalName(line).c_str());
  }
}

int showPorts() {
  const std::vector<SerialDevice> devices = findSerialDevices();
  printResult(devices.empty() ? "Serial devices found: none" : "Serial devices found:");
  for (const SerialDevice& device : devices) {
    const std::string name = device.systemName.empty() ? "" : "  " + device.systemName;
    printResult(terminalName("  " + device.path + name).c_str());
  }
  for (const char* port : ComPortNames) {
    const std::optional<SerialDevice> device = portDevice(port, devices);
    std::string line = std::string(port) + "  " + (device ? device->shownName() : "(no device)");
    if (configuredComDevice(port) != nullptr) line += "  ($" + comPortVariable(port) + ")";
    printResult(terminalName(line).c_str());
  }
  printUsbBridges();
  return ExitSuccess;
}

}  // namespace

Subcommand setupPorts(CLI::App& app, const Settings&) {
  CLI::App* ports = app.add_subcommand(
      "ports", "The serial devices found, what COM1 to COM4 stand for, and the USB serial bridges");
  return {ports, showPorts};
}
