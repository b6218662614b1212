#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "device/WindowSeam.h"
#include "worker/JobCode.h"
#include "worker/SelectedPort.h"

// A manual-reset event: stays signalled until reset.
class ManualResetEvent {
 public:
  void set();
  void reset();
  void wait();

 private:
  std::mutex mutex;
  std::condition_variable signalled;
  bool isSet = false;
};

// The one background thread: runs device jobs one at a time, taken from a one-slot mailbox.
class JobWorker {
 public:
  JobWorker() = default;
  ~JobWorker();
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  void start(WindowSeam& window, const SelectedPort& port);
  // The latest code replaces a pending one, except a pending Quit.
  void submit(JobCode code);
  // Submits Quit and waits without time-out until the thread has ended.
  void stop();
  // True once the thread has run its Quit (the window's quit loop waits for this).
  bool hasEnded() const { return ended.load(); }

  // The last version reply; read it only while holding imageLock or after the worker ended.
  const char* lastVersionReply() const { return versionReply; }
  PttState pttState() const { return ptt.load(); }

 private:
  void run();
  JobCode takePendingJob();
  void runJob(JobCode code);
  void runTransfer(JobCode code);
  void runCommand(JobCode code);
  bool openAndCheckVersion(bool isTransfer);
  void showStatus(const char* text);

  std::mutex mailbox;
  JobCode pendingJob = JobCode::None;
  ManualResetEvent jobEvent;
  std::thread thread;
  WindowSeam* window = nullptr;
  const SelectedPort* selectedPort = nullptr;
  std::atomic<PttState> ptt{PttState::Unset};
  std::atomic<bool> ended{false};
  char versionReply[20] = {};
};
