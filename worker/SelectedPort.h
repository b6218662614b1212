// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>

// The port name for the next job that opens the port, written by the window's thread and read by
// the worker: always seen whole, never half-written.
class SelectedPort {
 public:
  static constexpr int Capacity = 128;

  void set(const char* name);
  void get(char (&out)[Capacity]) const;

 private:
  mutable std::mutex mutex;
  char name[Capacity] = "COM1";
};
