// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>

#include "port/PortName.h"

// The port a job opens unless another is chosen: in the window at start-up, and in every
// subcommand of quorvane-cli without --port.
inline constexpr const char* DefaultPortName = "COM1";

// The port name for the next job that opens the port, written by the window's thread and read by
// the worker: always seen whole, never half-written.
class SelectedPort {
 public:
  static constexpr size_t Capacity = PortNameCapacity;

  SelectedPort();
  // Takes the name for the next job; false, keeping the name it had, for one too long to hold:
  // a name is never cut.
  bool set(const char* name);
  void get(char (&out)[Capacity]) const;

 private:
  mutable std::mutex mutex;
  char name[Capacity] = {};
};
