// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/FleetFile.h"
#include "image/ParameterBlock.h"
#include "worker/JobOutcome.h"

// What became of reading one board of the fleet.
enum class ReadState { Read, Unreachable, Refused };

struct BoardRead {
  ReadState state = ReadState::Unreachable;
  std::string version;  // the board's version reply; "" when unknown
  std::string message;  // why it was not read
  std::string record;   // the history record that holds the read; "" when none
  std::array<uint8_t, ImageSize> bytes{};
  double seconds = 0;
  std::vector<std::string> warnings;  // the child's lines on standard error
};

// Reads every board, each in a child process of its own, at most jobs of them at once: this
// program's hidden "fleet board" for a board on this machine, the public receive through via
// for one at a site. Each read is kept in this machine's board history. In the boards' order.
std::vector<BoardRead> readFleet(const std::vector<FleetBoard>& boards, int jobs);

// The hidden child's side: what one Receive on port gave, in the lines readFleet takes.
std::string childReport(const JobOutcome& outcome, const std::string& record);
// The history record that holds bytes as the board's newest of them; "" when there is none.
std::string recordHolding(const uint8_t* bytes);
