// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "cli/Subcommand.h"
#include "discovery/PortDiscovery.h"
#include "port/PortName.h"
#include "port/network/NetworkAddress.h"

namespace {

// Why the port name, or the device its $QUORVANE_COMn names, cannot be held; "" when both fit.
std::string lengthRefusal(const std::string& name) {
  const std::string limit =
      "; a port name has at most " + std::to_string(PortNameCapacity - 1) + " bytes";
  if (!portNameFits(name.size())) {
    return "the port name is " + std::to_string(name.size()) + " bytes long" + limit;
  }
  const char* configured = configuredComDevice(name.c_str());
  if (configured == nullptr) return {};
  const size_t length = std::string(configured).size();
  if (portNameFits(length)) return {};
  return "$" + comPortVariable(name.c_str()) + " is " + std::to_string(length) + " bytes long" +
         limit;
}

// Why name cannot be a port: too long to hold, a malformed network address (given or in the
// $QUORVANE_COMn it stands for), or a COM name that is none of COM1 to COM4; "" when it can.
std::string portRefusal(const std::string& name) {
  std::string refusal = lengthRefusal(name);
  const char* configured = configuredComDevice(name.c_str());
  const std::string target = configured != nullptr ? configured : name;
  NetworkAddress address;
  if (refusal.empty() && parseNetworkAddress(target.c_str(), address) == AddressParse::Malformed) {
    refusal = target + " is not an address of the form rfc2217://host:port or tcp://host:port";
  }
#ifndef _WIN32  // there every COMn is a port of its own
  if (refusal.empty() && isComName(name.c_str(), ComLetters::AnyCase) &&
      comPortNumber(name.c_str()) == 0) {
    refusal = name + " is not a port: " + PortHelp;
  }
#endif
  return refusal;
}

}  // namespace

void addPortOption(CLI::App& command, std::string& port) {
  command
      .add_option("-p,--port", port, std::string(PortHelp) + " (default " + DefaultPortName + ")")
      ->check(portNameCheck());
  // Also for the default, which no validator sees: a usage error like any refused option.
  command.parse_complete_callback([&port] {
    const std::string refusal = portRefusal(port);
    if (!refusal.empty()) throw CLI::ValidationError("--port", refusal);
  });
}

void addOutcomeLineFlag(CLI::App& command, bool& flag) {
  command.add_flag("--json-outcome", flag,
                   "End with the outcome as one JSON line on standard error (for scripts)");
}

CLI::Validator portNameCheck() {
  return CLI::Validator([](std::string& name) -> std::string { return portRefusal(name); }, "",
                        "port name");
}
