// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "worker/JobOutcome.h"

// Takes the records that jobs leave.
class RecordSink {
 public:
  virtual void keepRecord(const NewRecord& record) = 0;

 protected:
  ~RecordSink() = default;
};

// Turns the outcomes of transfers into records: a Receive into what the board holds, a send into
// what it holds now as far as this program knows it (what it last read or wrote there, with the
// confirmed writes applied; a write whose OK never came is "not confirmed"). Only memory work on
// the worker's thread; the sink writes.
class HistoryObserver final : public JobObserver {
 public:
  explicit HistoryObserver(RecordSink& sink) : sink(sink) {}

  // The next Receive is the read that a send begins with.
  void nextReceiveIsBeforeSend();
  void jobEnded(const JobOutcome& outcome) override;

 private:
  struct KnownBoard {
    std::string port;
    std::string version;
    BoardState state;
    std::vector<UnconfirmedWrite> unconfirmed;
    uint64_t id = 0;  // the record that told it
  };
  KnownBoard* knownOn(const std::string& port);
  void forget(const std::string& port);
  void received(const JobOutcome& outcome, RecordKind kind);
  void sent(const JobOutcome& outcome);

  RecordSink& sink;
  std::mutex mutex;
  std::vector<KnownBoard> boards;  // the board last seen on each port
  bool beforeSend = false;
  uint64_t lastId = 0;
};
