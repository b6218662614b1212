// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's end signal, which the quit waits for: once, after the thread ran its Quit, on the
// worker's thread; at once on the caller's when the worker has already ended.
#include <atomic>
#include <thread>

#include "tests/worker/WorkerFixture.h"

namespace {

using EndListenerTest = WorkerTest;

TEST_F(EndListenerTest, CalledOnceOnTheWorkersThreadAfterItsQuit) {
  std::atomic<int> calls{0};
  std::atomic<bool> endedWhenCalled{false};
  std::thread::id caller;
  std::mutex callerMutex;
  worker.setEndListener([&] {
    {
      std::lock_guard lock(callerMutex);
      caller = std::this_thread::get_id();
    }
    endedWhenCalled = worker.hasEnded();
    ++calls;
  });
  runJob(JobCode::PttOff);
  EXPECT_EQ(calls, 0);  // a job ending is no end of the worker
  worker.submit(JobCode::Quit);
  ASSERT_TRUE(eventually([&] { return calls == 1; }));
  worker.stop();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(endedWhenCalled);
  std::lock_guard lock(callerMutex);
  EXPECT_NE(caller, std::this_thread::get_id());
}

TEST_F(EndListenerTest, SetAfterTheEndIsCalledAtOnce) {
  worker.stop();
  int calls = 0;
  worker.setEndListener([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  worker.setEndListener(nullptr);  // an empty one is not called
}

TEST_F(EndListenerTest, OnlyTheLastListenerIsCalled) {
  std::atomic<int> first{0}, last{0};
  worker.setEndListener([&] { ++first; });
  worker.setEndListener([&] { ++last; });
  worker.stop();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
}

TEST_F(EndListenerTest, AnEmptyListenerRemovesTheLast) {
  std::atomic<int> calls{0};
  worker.setEndListener([&] { ++calls; });
  worker.setEndListener({});
  worker.stop();
  EXPECT_EQ(calls, 0);
}

}  // namespace
