// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "history/HistoryFolder.h"
#include "history/HistoryObserver.h"
#include "history/HistoryWriter.h"

// The board history of one program run: found where the environment says, turned into records
// by its observer, written on a thread of its own. Off, it keeps nothing and has no observer.
class BoardHistory {
 public:
  explicit BoardHistory(const HistoryLocation& location = historyLocation(),
                        HistoryWriter::Report report = reportOnStandardError);
  bool enabled() const { return observer_ != nullptr; }
  const std::string& folder() const { return folder_; }
  // What the worker is to tell of its jobs; nullptr when the history is off.
  HistoryObserver* observer() { return observer_.get(); }
  // Waits until every record so far is written.
  void flush();

  // One line on standard error.
  static void reportOnStandardError(const std::string& line);

 private:
  std::string folder_;
  std::unique_ptr<HistoryWriter> writer;
  std::unique_ptr<HistoryObserver> observer_;
};
