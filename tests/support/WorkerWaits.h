// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "worker/JobWorker.h"

// The test's own wait: polls until done() holds, for at most a generous deadline.
inline bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Submits code and waits until the worker has finished `codes` more codes (a successful send is
// two: the send and the reset it queues) and nothing is left pending. False when it never did.
inline bool runJobToEnd(JobWorker& worker, JobCode code, uint32_t codes = 1) {
  const uint32_t target = worker.finishedCodes() + codes;
  worker.submit(code);
  return eventually(
      [&] { return worker.finishedCodes() >= target && worker.pendingCode() == JobCode::None; });
}
