// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>

// A manual-reset event: once set it stays signalled, waking every wait, until reset.
class ManualResetEvent {
 public:
  void set();
  void reset();
  // Returns once the event is signalled; no time-out.
  void wait();

 private:
  std::mutex mutex;
  std::condition_variable signalled;
  bool isSet = false;
};
