// SPDX-License-Identifier: GPL-3.0-or-later
#include <cctype>

#include "cli/Subcommand.h"
#include "discovery/PortDiscovery.h"
#include "port/network/NetworkAddress.h"

void addPortOption(CLI::App& command, std::string& port) {
  command.add_option("-p,--port", port, std::string(PortHelp) + " (default COM1)")
      ->check(portNameCheck());
}

CLI::Validator portNameCheck() {
  return CLI::Validator(
      [](std::string& name) -> std::string {
        // A network address, given or in the QUORVANE_COMn the name stands for, must parse.
        const char* configured = configuredComDevice(name.c_str());
        const std::string target = configured != nullptr ? configured : name;
        NetworkAddress address;
        if (parseNetworkAddress(target.c_str(), address) == AddressParse::Malformed) {
          return target + " is not an address of the form rfc2217://host:port or tcp://host:port";
        }
#ifdef _WIN32
        (void)name;  // every COMn is a port of its own there
        return {};
#else
        const bool comLike = name.size() > 3 &&
                             std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
                             std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
                             std::toupper(static_cast<unsigned char>(name[2])) == 'M' &&
                             name.find_first_not_of("0123456789", 3) == std::string::npos;
        if (!comLike || comPortNumber(name.c_str()) != 0) return {};
        return name + " is not a port: " + PortHelp;
#endif
      },
      "", "port name");
}
