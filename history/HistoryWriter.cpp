// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryWriter.h"

#include <utility>

HistoryWriter::HistoryWriter(std::string folder, std::string noFolderReason, Report report)
    : store(std::move(folder)),
      noFolderReason(std::move(noFolderReason)),
      report(std::move(report)),
      thread([this] { run(); }) {}

HistoryWriter::~HistoryWriter() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  thread.join();
}

void HistoryWriter::keepRecord(const NewRecord& record) {
  {
    std::lock_guard lock(mutex);
    queue.push_back({record, HistoryClock::now()});
  }
  changed.notify_all();
}

void HistoryWriter::flush() {
  std::unique_lock lock(mutex);
  changed.wait(lock, [this] { return queue.empty() && !writing; });
}

void HistoryWriter::run() {
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return !queue.empty() || stopping; });
    if (queue.empty()) return;  // stopping, and every record written
    const Pending pending = std::move(queue.front());
    queue.pop_front();
    writing = true;
    lock.unlock();
    write(pending);
    lock.lock();
    writing = false;
    changed.notify_all();
  }
}

void HistoryWriter::write(const Pending& pending) {
  if (store.folder().empty()) {
    report(historyFailureLine(noFolderReason));
    return;
  }
  const Kept kept = store.keep(pending.record, pending.time);
  if (kept.result == KeepResult::Failed) report(historyFailureLine(kept.error));
  for (const std::string& skipped : store.takeSkipped()) report("Board history: " + skipped);
}

std::string historyFailureLine(const std::string& error) {
  return "Board history not kept: " + error;
}
