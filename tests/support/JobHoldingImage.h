#pragma once

#include <condition_variable>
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
    std::unique_lock state(mutex);
    changed.wait(state, [this] { return holding; });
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
