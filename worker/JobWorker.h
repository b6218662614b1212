// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "image/EepromImage.h"
#include "link/WindowSeam.h"
#include "worker/JobCode.h"
#include "worker/JobOutcome.h"
#include "worker/ManualResetEvent.h"
#include "worker/SelectedPort.h"

// Which rules of the version check a caller follows: a transfer reports a query that got no
// reply and closes the port on every failure; a command job stays silent on it and keeps the port.
enum class JobKind { Transfer, Command };

// The one background thread: runs device jobs one at a time, taken from a one-slot mailbox.
class JobWorker : private TransferProgress {
 public:
  JobWorker() = default;
  ~JobWorker();
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  void start(WindowSeam& window, const SelectedPort& port);
  // The latest code replaces a pending one, except a pending Quit.
  void submit(JobCode code);
  // Submits Quit and waits without time-out until the thread has ended, that is until the job
  // under way has run to its end: within QuitWaitBoundSeconds on a serial port and
  // NetworkQuitWaitBoundSeconds on a network port (worker/WaitBounds.h, where both are worked
  // out). A connect or a name lookup under way gives up at the Quit, within 0.5 s.
  void stop();
  // True once the thread has run its Quit.
  bool hasEnded() const { return ended.load(); }
  // Calls listener once the thread has run its Quit, on the worker's thread; at once, on the
  // caller's, when it already has. One listener at a time; an empty one removes it.
  void setEndListener(std::function<void()> listener);
  // Observers hear of every job's progress and end, on the worker's thread, in the order added.
  // Add and remove at any time, but never from inside an observer's call: removal waits for a
  // call under way, and after it the observer is not called again.
  void addObserver(JobObserver& observer);
  void removeObserver(JobObserver& observer);

  // The last version reply; read it only while holding imageLock or after the worker ended.
  const char* lastVersionReply() const { return versionReply; }
  PttState pttState() const { return ptt.load(); }

  // Observers for callers that must know the worker is quiet: the code waiting in the slot, and
  // how many taken codes (run or ignored) the loop has finished with.
  JobCode pendingCode() const;
  uint32_t finishedCodes() const { return finished.load(); }

 private:
  void run();
  JobCode takePendingJob();
  void runJob(JobCode code);
  void runTransfer(JobOutcome& outcome);
  void receive(JobOutcome& outcome);
  void send(JobOutcome& outcome);
  void runCommand(JobOutcome& outcome);
  bool openAndCheckVersion(JobOutcome& outcome, JobKind kind);
  // Shows the outcome's text, then tells the observers.
  void endJob(const JobOutcome& outcome);
  void beforeByte(int32_t address, TransferDirection direction) override;

  mutable std::mutex mailbox;
  JobCode pendingJob = JobCode::None;
  ManualResetEvent jobEvent;
  std::thread thread;
  WindowSeam* window = nullptr;
  const SelectedPort* selectedPort = nullptr;
  std::atomic<PttState> ptt{PttState::Unset};
  std::atomic<bool> ended{false};
  std::function<void()> endListener;  // guarded by mailbox
  std::atomic<uint32_t> finished{0};
  char versionReply[20] = {};
  JobCode runningCode = JobCode::None;  // the worker's thread only
  std::mutex observerLock;              // held while observers are called
  std::vector<JobObserver*> observers;
};

// Opens outcome.portName on the global image and accepts only a supported controller: false with
// the failure, its cause and the version reply in outcome. Only the title is shown (an accepted
// version's); describeOutcome gives the words. A transfer closes the port again on every failure;
// a command job leaves it open.
bool openAndCheckVersion(JobOutcome& outcome, WindowSeam& window, JobKind kind);
