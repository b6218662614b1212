// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// A device job as the mailbox carries it. The numbers are fixed: each outcome hands its code to
// observers, which may keep it. The gaps hold no job: 8 was never given out, 12 to 98 are free,
// and Quit sits at 99, apart from the jobs. The worker ignores every value without a name here.
enum class JobCode : int32_t {
  None = 0,
  Receive = 1,
  SendAll = 2,
  SendChanged = 3,
  TestRogerBeep = 4,
  TestCall = 5,
  TestCw = 6,
  Reset = 7,
  PttAuto = 9,
  PttOn = 10,
  PttOff = 11,
  Quit = 99,
};

// A send writes the block to the board: Send (All) or Send (Update).
constexpr bool isSend(JobCode code) {
  return code == JobCode::SendAll || code == JobCode::SendChanged;
}
// A transfer moves the whole block (a Receive or a send) and closes the port at its end.
constexpr bool isTransfer(JobCode code) {
  return code == JobCode::Receive || isSend(code);
}

// The last PTT command that succeeded in this run.
enum class PttState : int32_t {
  Unset = 0,
  NotOff = 1,
  Off = 2,
};
