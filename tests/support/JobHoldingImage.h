// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "image/ImageLock.h"

// Holds imageLock on another thread, as a running job does, until destroyed.
class JobHoldingImage {
 public:
  JobHoldingImage()
      : thread([this] {
          std::unique_lock job(imageLock);
          std::unique_lock state(mutex);
          holding = true;
          changed.notify_all();
          changed.wait(state, [this] { return released; });
        }) {
    // A lock that some job never lets go would hold the test forever: end the program instead.
    std::unique_lock state(mutex);
    if (!changed.wait_for(state, std::chrono::seconds(30), [this] { return holding; })) {
      std::fputs("JobHoldingImage: the image lock was never free\n", stderr);
      std::abort();
    }
  }
  ~JobHoldingImage() {
    {
      std::lock_guard state(mutex);
      released = true;
    }
    changed.notify_all();
    thread.join();
  }
  JobHoldingImage(const JobHoldingImage&) = delete;
  JobHoldingImage& operator=(const JobHoldingImage&) = delete;

 private:
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool released = false;
  std::thread thread;
};
