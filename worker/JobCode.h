#pragma once

#include <cstdint>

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

// The last PTT command that succeeded in this run.
enum class PttState : int32_t {
  Unset = 0,
  NotOff = 1,
  Off = 2,
};
