// SPDX-License-Identifier: GPL-3.0-or-later
// The one-slot mailbox and the worker's life: latest wins, a pending Quit stays, stop and the
// destructor end the thread.
#include <mutex>

#include "tests/worker/WorkerFixture.h"

namespace {

class MailboxTest : public WorkerTest {
 protected:
  // Starts code and holds the worker inside it (at its first window update) while given() runs.
  void duringJob(JobCode code, const std::function<void()>& given) {
    std::lock_guard pause(window.mutex);
    worker.submit(code);
    waitForCommand("VERSION");
    given();
  }
};

TEST_F(MailboxTest, OnlyTheLastOfThreeJobsGivenDuringAReceiveRuns) {
  duringJob(JobCode::Receive, [&] {
    worker.submit(JobCode::Reset);
    worker.submit(JobCode::PttOn);
    worker.submit(JobCode::PttOff);
  });
  ASSERT_TRUE(eventually([&] { return worker.finishedCodes() == 2; }));
  worker.stop();
  const auto log = emulator.commandLog();
  ASSERT_EQ(log.size(), 1u + ImageSize + 2u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
            (std::vector<std::string>{"VERSION", "PTTOFF"}));
  EXPECT_EQ(window.lastStatus(), "PTT is now OFF");
  EXPECT_TRUE(contains(window.statuses(), "Receiving from AVR successful!"));
  EXPECT_EQ(worker.finishedCodes(), 2u);
}

TEST_F(MailboxTest, ResetQueuedBySendReplacesJobGivenDuringIt) {
  duringJob(JobCode::SendAll, [&] { worker.submit(JobCode::PttOn); });
  ASSERT_TRUE(eventually([&] { return worker.finishedCodes() == 2; }));
  worker.stop();
  const auto log = emulator.commandLog();
  EXPECT_FALSE(contains(log, "PTTON"));
  EXPECT_EQ(log.back(), "RESET");
  const auto statuses = window.statuses();
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(statuses.end() - 2, statuses.end()),
            (std::vector<std::string>{"Sending to AVR successful!", "Reset executed"}));
  EXPECT_EQ(worker.pttState(), PttState::Unset);
}

TEST_F(MailboxTest, QuitGivenDuringASendEndsWithoutReset) {
  duringJob(JobCode::SendAll, [&] {
    worker.submit(JobCode::Quit);
    // A pending Quit is never replaced.
    worker.submit(JobCode::PttOn);
  });
  // The worker ends on its own once the send is done; stop() would hang if Quit were lost.
  EXPECT_TRUE(eventually([&] { return worker.hasEnded(); }));
  worker.stop();
  const auto log = emulator.commandLog();
  EXPECT_EQ(writesIn(log).size(), static_cast<size_t>(ImageSize));
  EXPECT_FALSE(contains(log, "RESET"));
  EXPECT_FALSE(contains(log, "PTTON"));
  EXPECT_EQ(window.lastStatus(), "Sending to AVR successful!");
  EXPECT_FALSE(eepromImage.isOpen);
  EXPECT_EQ(worker.finishedCodes(), 1u);
}

TEST_F(MailboxTest, CodesOutsideTheTableAreClearedAndIgnored) {
  for (int32_t value : {8, 12, 0x7fffffff, -1, 98, 100}) {
    SCOPED_TRACE(value);
    runJob(static_cast<JobCode>(value));
  }
  EXPECT_TRUE(window.statuses().empty());
  EXPECT_TRUE(emulator.commandLog().empty());
  EXPECT_FALSE(eepromImage.isOpen);
  EXPECT_FALSE(worker.hasEnded());
  // The worker went back to waiting and still takes jobs.
  runJob(JobCode::PttOff);
  EXPECT_EQ(window.statuses(), std::vector<std::string>{"PTT is now OFF"});
}

// Submits from several threads at once while the worker takes them: the last code given always
// runs, whatever it replaced.
TEST_F(MailboxTest, LastCodeOfConcurrentSubmitsRuns) {
  std::vector<std::thread> submitters;
  for (int t = 0; t < 3; ++t) {
    submitters.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) worker.submit(static_cast<JobCode>(12));
    });
  }
  for (std::thread& submitter : submitters) submitter.join();
  worker.submit(JobCode::PttOff);
  ASSERT_TRUE(eventually([&] { return window.lastStatus() == "PTT is now OFF"; }));
  EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{"VERSION", "PTTOFF"}));
}

TEST_F(MailboxTest, StopEndsTheWorkerAndASecondStopOnlySubmitsQuit) {
  runJob(JobCode::PttOn);
  worker.stop();
  EXPECT_TRUE(worker.hasEnded());
  // Nobody takes codes any more; the second stop returns at once.
  worker.submit(JobCode::Reset);
  worker.stop();
  EXPECT_EQ(worker.pendingCode(), JobCode::Quit);
  EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{"VERSION", "PTTON"}));
  // A command job's port stays open after the worker ended, until the image closes it.
  EXPECT_TRUE(eepromImage.isOpen);
}

TEST_F(MailboxTest, DestructorStopsARunningWorkerOnceItsJobHasRunToItsEnd) {
  emulator.setPaced(true);  // the job is still under way when the destructor comes
  {
    JobWorker local;
    local.start(window, port);
    local.submit(JobCode::PttOff);
    waitForCommand("VERSION");
  }  // joins: the job under way runs to its end, its text included
  EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{"VERSION", "PTTOFF"}));
  EXPECT_EQ(window.statuses(), std::vector<std::string>{"PTT is now OFF"});
}

TEST(JobWorkerLifecycle, StopWithoutStartReturns) {
  JobWorker worker;
  worker.stop();
  EXPECT_FALSE(worker.hasEnded());
  EXPECT_EQ(worker.pendingCode(), JobCode::Quit);
}

}  // namespace
