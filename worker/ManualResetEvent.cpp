// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/ManualResetEvent.h"

void ManualResetEvent::set() {
  {
    std::lock_guard lock(mutex);
    isSet = true;
  }
  signalled.notify_all();
}

void ManualResetEvent::reset() {
  std::lock_guard lock(mutex);
  isSet = false;
}

void ManualResetEvent::wait() {
  std::unique_lock lock(mutex);
  signalled.wait(lock, [this] { return isSet; });
}
