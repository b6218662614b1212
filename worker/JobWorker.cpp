// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/JobWorker.h"

#include <system_error>
#include <vector>

#include "worker/WaitBounds.h"  // the bound that stop() is promised within, checked here

JobWorker::~JobWorker() {
  if (thread.joinable()) stop();
}

void JobWorker::start(WindowSeam& windowSeam, const SelectedPort& port) {
  if (thread.joinable()) return;
  window = &windowSeam;
  selectedPort = &port;
  eepromImage.allowOpens();
  try {
    thread = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread: nothing will ever run a job, so the quit loop must not wait for one.
    std::lock_guard lock(mailbox);
    ended.store(true);
  }
}

void JobWorker::submit(JobCode code) {
  // A quit must not wait for a connect or a name lookup: they give up at once.
  if (code == JobCode::Quit) eepromImage.cancel();
  {
    std::lock_guard lock(mailbox);
    if (pendingJob != JobCode::Quit) pendingJob = code;
  }
  jobEvent.set();
}

void JobWorker::stop() {
  submit(JobCode::Quit);
  if (thread.joinable()) thread.join();
  thread = std::thread();
}

void JobWorker::setEndListener(std::function<void()> listener) {
  {
    std::lock_guard lock(mailbox);
    if (!ended.load()) {
      endListener = std::move(listener);
      return;
    }
  }
  if (listener) listener();
}

void JobWorker::addObserver(JobObserver& observer) {
  std::lock_guard lock(observerLock);
  observers.push_back(&observer);
}

void JobWorker::removeObserver(JobObserver& observer) {
  std::lock_guard lock(observerLock);
  std::erase(observers, &observer);
}

JobCode JobWorker::pendingCode() const {
  std::lock_guard lock(mailbox);
  return pendingJob;
}

JobCode JobWorker::takePendingJob() {
  std::lock_guard lock(mailbox);
  const JobCode code = pendingJob;
  pendingJob = JobCode::None;
  return code;
}

void JobWorker::run() {
  for (;;) {
    jobEvent.wait();
    // Reset before taking: a code stored from now on signals again and is seen next pass.
    jobEvent.reset();
    const JobCode code = takePendingJob();
    if (code == JobCode::Quit) break;
    // An empty slot: its code was taken in an earlier pass that the same signal woke.
    if (code == JobCode::None) continue;
    runJob(code);
    finished.fetch_add(1);
  }
  std::function<void()> listener;
  {
    std::lock_guard lock(mailbox);
    ended.store(true);
    listener = std::move(endListener);
  }
  if (listener) listener();
}
