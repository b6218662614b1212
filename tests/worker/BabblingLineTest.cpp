// SPDX-License-Identifier: GPL-3.0-or-later
// A device that sends without ever ending a line (a board at another baud rate, a wrong device on
// the port): every job must end with its failure, and a quit given meanwhile must complete.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "image/EepromImage.h"
#include "tests/port/PtyController.h"
#include "tests/support/RecordingWindow.h"
#include "tests/worker/WorkerFixture.h"
#include "worker/JobWorker.h"

namespace {

using namespace std::chrono_literals;

class BabblingLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ready());
    eepromImage.close();
    std::memset(eepromImage.bytes, 0x55, sizeof eepromImage.bytes);
    std::memset(eepromImage.changed, 1, sizeof eepromImage.changed);
    eepromImage.setStatusTarget(&window, StatusLineId);
    port.set(pty.path.c_str());
    worker.start(window, port);
  }
  void TearDown() override {
    worker.stop();
    eepromImage.close();
    eepromImage.setStatusTarget(nullptr, 0);
  }
  void runJob(JobCode code) {
    const uint32_t target = worker.finishedCodes() + 1;
    worker.submit(code);
    ASSERT_TRUE(eventually([&] {
      return worker.finishedCodes() >= target && worker.pendingCode() == JobCode::None;
    })) << "job "
        << static_cast<int>(code) << " never ended on a babbling line";
  }

  PtyController pty;
  Babbler babbler{pty, "AAAA", 5ms};  // what the fault was measured with
  RecordingWindow window;
  SelectedPort port;
  JobWorker worker;
};

TEST_F(BabblingLineTest, EveryJobEndsWithItsFailure) {
  struct Case {
    JobCode code;
    std::vector<std::string> shown;
    bool leftOpen;
  };
  const Case cases[] = {
      {JobCode::Receive, {VersionError}, false},
      {JobCode::SendAll, {VersionError}, false},
      {JobCode::PttOff, {}, true},  // a command job shows nothing and keeps its port
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    const size_t before = window.statuses().size();
    runJob(c.code);
    const std::vector<std::string> all = window.statuses();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
              c.shown);
    EXPECT_EQ(eepromImage.isOpen, c.leftOpen);
    EXPECT_STREQ(worker.lastVersionReply(), "");
    eepromImage.close();
  }
  EXPECT_EQ(window.formToImageCalls, 0);
  EXPECT_EQ(window.imageToFormCalls, 0);
  EXPECT_EQ(std::vector<uint8_t>(eepromImage.bytes, eepromImage.bytes + ImageSize),
            std::vector<uint8_t>(ImageSize, 0x55));
}

TEST_F(BabblingLineTest, QuitDuringAJobOnIt) {
  worker.submit(JobCode::Receive);
  // The worker now waits for the reply line (before the port was opened raw, the terminal
  // echoed some babble back).
  ASSERT_NE(pty.receiveLine().find("VERSION\r\n"), std::string::npos);
  std::thread quitting([&] { worker.stop(); });
  const bool ended = eventually([&] { return worker.hasEnded(); });
  if (!ended) babbler.stop();  // lets an unbounded reader go, so the test can fail cleanly
  quitting.join();
  EXPECT_TRUE(ended) << "the quit waited for a line that never ends";
  EXPECT_EQ(window.lastStatus(), VersionError);
  EXPECT_FALSE(eepromImage.isOpen);
}

}  // namespace
