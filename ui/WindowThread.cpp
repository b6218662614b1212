// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowThread.h"

#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Guards every hand-over: the caller holds it while it posts, the receiver's thread takes it
// before it runs the posted call and when the call ends. Recursive, because the caller's
// moved-from copy of the call ends while the caller still holds it.
std::recursive_mutex handoffMutex;
std::condition_variable_any handoffGone;

// The posted call. Its end, after the call or when the event is dropped with its receiver,
// releases a waiting caller, as Qt's own blocking call does.
class QueuedTask {
 public:
  QueuedTask(std::function<void()> task, std::shared_ptr<bool> finished)
      : task(std::move(task)), finished(std::move(finished)) {}
  QueuedTask(QueuedTask&&) = default;
  QueuedTask(const QueuedTask&) = delete;
  QueuedTask& operator=(const QueuedTask&) = delete;
  QueuedTask& operator=(QueuedTask&&) = delete;
  ~QueuedTask() {
    std::lock_guard lock(handoffMutex);
    if (!finished) return;  // moved from
    *finished = true;
    handoffGone.notify_all();
  }

  void operator()() {
    { std::lock_guard lock(handoffMutex); }  // the caller has posted and let go
    task();
  }

 private:
  std::function<void()> task;
  std::shared_ptr<bool> finished;
};

}  // namespace

void runOnThreadOf(QObject* receiver, Caller caller, std::function<void()> task) {
  std::unique_lock lock(handoffMutex);
  auto finished = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(receiver, QueuedTask(std::move(task), finished), Qt::QueuedConnection);
  if (caller == Caller::Waits) handoffGone.wait(lock, [&] { return *finished; });
}
