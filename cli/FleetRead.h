// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/FleetFile.h"
#include "image/ParameterBlock.h"

// What became of reading one board of the fleet.
enum class ReadState { Read, Unreachable, Refused };

struct BoardRead {
  ReadState state = ReadState::Unreachable;
  std::string version;  // the board's version reply; "" when unknown
  std::string message;  // why it was not read
  std::string record;   // the history record that holds the read; "" when none
  std::array<uint8_t, ImageSize> bytes{};
  double seconds = 0;
  std::string readAt;     // when the read ended, UTC: "2027-01-04T06:00:12Z"
  double readAtUnix = 0;  // the same in seconds since 1970
  // A site's read whose call sign is not the board's: the call sign the file holds.
  std::string foreignCallSign;
  std::vector<std::string> warnings;  // the child's other lines on standard error
};

// How long one board may take, and how many are read at once.
struct FleetPace {
  int jobs = 4;
  double seconds = 180;
};

// Called as a board's read ends with the boards above it, in the boards' order, one at a time.
using BoardDone = std::function<void(size_t index, const BoardRead& read)>;

// Reads every board, each in a child process of its own (this program's receive here, the
// site's through via), at most pace.jobs at once, each within pace.seconds; a port another
// run holds is waited for within that time. Each read is kept in this machine's board history.
// In the boards' order.
std::vector<BoardRead> readFleet(const std::vector<FleetBoard>& boards, const FleetPace& pace,
                                 const BoardDone& done = {});

// Runs work(i) for every i below count, at most jobs at once.
void forEachAtOnce(size_t count, int jobs, const std::function<void(size_t)>& work);

// What became of a send to one board.
struct BoardSend {
  bool sent = false;
  std::string outcome;  // the child's word: sent, unreachable, refused, failed
  std::string message;
  std::vector<std::string> warnings;
};

// Sends the board its expected file as send --verify does, through its site for a via board,
// the file on the child's standard input; within seconds.
BoardSend sendExpected(const FleetBoard& board, double seconds);
