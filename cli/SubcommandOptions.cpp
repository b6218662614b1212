// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "cli/Subcommand.h"
#include "diagnostics/TerminalText.h"
#include "discovery/PortDiscovery.h"
#include "port/PortName.h"

namespace {

// Why name cannot be a port: too long to hold (the name, or the device its $QUORVANE_COMn
// names), a malformed network address (given or in that variable), or a COM name that is none of
// COM1 to COM4; "" when it can.
std::string portRefusal(const std::string& name) {
  const PortNameCheck check = checkPortName(name.c_str());
  std::string refusal;
  if (check.refusal.cause == OpenFailureCause::NameTooLong) {
    const char* variable = check.refusal.nameVariable;
    refusal = (variable[0] == '\0' ? std::string("the port name") : "$" + std::string(variable)) +
              " is " + std::to_string(check.refusal.nameLength) +
              " bytes long; a port name has at most " + std::to_string(PortNameCapacity - 1) +
              " bytes";
  } else if (check.refusal.cause != OpenFailureCause::None) {
    refusal = std::string(check.given) +
              " is not an address of the form rfc2217://host:port or tcp://host:port";
  }
  if (refusal.empty() && !everyComNameIsAPort() && isComName(name.c_str(), ComLetters::AnyCase) &&
      comPortNumber(name.c_str()) == 0) {
    refusal = name + " is not a port: " + PortHelp;
  }
  return terminalName(refusal);  // the name as given: its control bytes escaped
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
