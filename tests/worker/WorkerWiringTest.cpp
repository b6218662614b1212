// SPDX-License-Identifier: GPL-3.0-or-later
// The one setup and teardown of worker, port and StatusLine target.
#include <gtest/gtest.h>

#include "image/EepromImage.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/WorkerWaits.h"
#include "worker/WorkerWiring.h"

namespace {

TEST(WorkerWiring, StartsAndStopsTheWorkerWithItsStatusTarget) {
  RecordingWindow window;
  WorkerWiring wiring(window);
  EXPECT_EQ(eepromImage.statusWindow, nullptr);
  wiring.port().set("/nonexistent/quorvane-tty");
  wiring.start();
  EXPECT_EQ(eepromImage.statusWindow, static_cast<WindowSeam*>(&window));
  // The job reads the port set through the wiring and reports to its window.
  ASSERT_TRUE(runJobToEnd(wiring.worker(), JobCode::Reset));
  EXPECT_EQ(window.lastStatus(),
            "Error opening /nonexistent/quorvane-tty: no such device! Is the adapter plugged in?");
  wiring.stop();
  EXPECT_TRUE(wiring.worker().hasEnded());
  EXPECT_EQ(eepromImage.statusWindow, nullptr);
  wiring.stop();  // again: nothing left to do
}

// A front end that stops after another has taken the texts leaves them to it.
TEST(WorkerWiring, StopLeavesAnotherWindowsTarget) {
  RecordingWindow first;
  RecordingWindow second;
  {
    WorkerWiring older(first);
    older.start();
    WorkerWiring newer(second);
    newer.start();
    older.stop();
    EXPECT_EQ(eepromImage.statusWindow, static_cast<WindowSeam*>(&second));
  }
  EXPECT_EQ(eepromImage.statusWindow, nullptr);
}

}  // namespace
