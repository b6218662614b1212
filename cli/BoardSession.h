// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "cli/Progress.h"
#include "history/HistoryObserver.h"
#include "image/EepromImage.h"
#include "link/WindowSeam.h"
#include "worker/JobOutcome.h"
#include "worker/JobWorker.h"
#include "worker/WorkerWiring.h"

// The window's device jobs for the command line: the core's JobWorker on the global image. It
// learns what each job did from the job's outcome and draws a transfer's progress from its
// progress calls; the StatusLine texts the worker shows go nowhere.
class BoardSession : public WindowSeam, private JobObserver {
 public:
  BoardSession(const std::string& portName, ProgressBar bar);
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  // Runs the job (a real one, never an ignored code) and waits for its end; a successful send
  // also for the reset it queues. Gives their outcomes in order; none when the worker could not
  // run any job.
  std::vector<JobOutcome> run(JobCode code);
  // The port's open and the version check that every job begins with, on their own, with the
  // port closed again. Only while no job runs.
  JobOutcome checkVersion();
  // What a send stores into the image before writing: the bytes the file holds (heldByFile);
  // nullptr stores nothing.
  // everyHeld: every byte the file holds is flagged for writing, whether the board was read or
  // not (a Send (All) of a file that holds only some bytes writes those alone).
  void setSendSource(const ParameterBlock* file, bool everyHeld = false) {
    sendSource = file;
    sendEveryHeld = everyHeld;
  }
  // The board's history takes the next Receive as the read that a send begins with.
  void nextReceiveIsBeforeSend();
  // Bytes the last Send (Update) had to write.
  int32_t changedCount() const { return flaggedTotal; }

  void setItemText(int32_t, const char*) override {}
  void setTitle(const char*) override {}
  void imageToForm(const char*) override {}
  void formToImage() override;

 private:
  void transferProgress(JobCode code, int32_t address, TransferDirection direction) override;
  void jobEnded(const JobOutcome& outcome) override;
  // Waits for the next job's end; false when the worker ended instead.
  bool nextOutcome(std::vector<JobOutcome>& into);

  // Hears of each job before the command's own wait does: the record is given before the
  // command goes on. nullptr when the history is off.
  HistoryObserver* history = nullptr;
  WorkerWiring wiring{*this};
  Progress progress;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<JobOutcome> ended;  // outcomes not yet taken by run
  bool workerEnded = false;
  const ParameterBlock* sendSource = nullptr;
  bool sendEveryHeld = false;
  uint8_t flagged[ImageSize] = {};
  int32_t flaggedTotal = 0;
};
