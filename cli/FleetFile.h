// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/ParameterBlock.h"

// One board of a fleet file: where it is reached and what it should hold.
struct FleetBoard {
  std::string name;
  std::string port;  // a COM name, a device path or a network address
  // The words of the command that reaches the board's site ("ssh", "pi@hill"); none: here.
  std::vector<std::string> via;
  std::string expect;      // the .eep file it should hold, as the fleet file names it; "" for none
  std::string expectPath;  // that file, found from the fleet file's folder
  std::array<uint8_t, ImageSize> expected{};  // that file's bytes
  int line = 0;                               // of its [[board]] header in the fleet file
};

// Reads a fleet file: one [[board]] table per board with name, port, and optionally expect (an
// .eep path relative to the fleet file) and via. false when the file cannot be used; error then
// names the file, the line and the key at fault.
bool readFleetFile(const std::string& path, std::vector<FleetBoard>& boards, std::string& error);

// The words of a via command, split at blanks and tabs; no quoting, no shell.
std::vector<std::string> splitWords(const std::string& command);
