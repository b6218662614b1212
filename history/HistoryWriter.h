// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "history/HistoryObserver.h"
#include "history/HistoryStore.h"

// Writes records on a thread of its own, so that a job never waits for the disk. Each record is
// timed when it is given. A record that cannot be written goes to report as one line, and so
// does each file of the folder passed over (once).
class HistoryWriter final : public RecordSink {
 public:
  using Report = std::function<void(const std::string& line)>;
  // folder "" keeps nothing and reports why (noFolderReason) for each record instead.
  HistoryWriter(std::string folder, std::string noFolderReason, Report report);
  // Writes every record given, then ends.
  ~HistoryWriter();
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  void keepRecord(const NewRecord& record) override;
  // Returns once every record given so far is written or reported.
  void flush();

 private:
  struct Pending {
    NewRecord record;
    HistoryClock::time_point time;
  };
  void run();
  void write(const Pending& pending);

  HistoryStore store;
  std::string noFolderReason;
  Report report;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Pending> queue;
  bool writing = false;
  bool stopping = false;
  std::thread thread;
};

// The line by which a record that could not be kept is reported.
std::string historyFailureLine(const std::string& error);
