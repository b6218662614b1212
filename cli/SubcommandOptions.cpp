// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Subcommand.h"

void addPortOption(CLI::App& command, std::string& port) {
  command.add_option("-p,--port", port, std::string(PortHelp) + " (default COM1)");
}
