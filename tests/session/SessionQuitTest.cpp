// SPDX-License-Identifier: GPL-3.0-or-later
// The quit: it waits for the worker's own signal while the seam is served, so a quit given during
// a job completes; it runs safely again; a quit given while one waits does nothing.
#include "tests/session/SessionFixture.h"

namespace {

class SessionQuitTest : public SessionTest {
 protected:
  // Starts a paced Receive and waits until it is under way.
  void receiveUnderWay() {
    ASSERT_TRUE(com1);
    com1->setPaced(true);
    session.command(CommandId::Receive);
    ASSERT_TRUE(window.serveUntil([&] { return window.status().starts_with("Connection"); }));
  }
};

TEST_F(SessionQuitTest, QuitDuringAReceiveServesTheFormAndEnds) {
  auto bytes = com1->eeprom();
  bytes[1] = 0x39;  // 1002 = 12345, something the start-up form does not show
  bytes[2] = 0x30;
  com1->setEeprom(bytes);
  receiveUnderWay();
  session.quit(window);
  EXPECT_FALSE(window.timedOut);  // woken by the worker's end, not by the time limit
  EXPECT_EQ(window.serves, 1);
  EXPECT_EQ(window.endings, 1);
  EXPECT_TRUE(session.jobWorker().hasEnded());
  EXPECT_EQ(com1->commandLog().size(), 1u + ImageSize);
  EXPECT_EQ(window.itemText(1002), "12345");  // the worker's imageToForm was served
  EXPECT_FALSE(session.isQuitting());
}

TEST_F(SessionQuitTest, CancelAndExitBothQuit) {
  for (int32_t id : {CommandId::Cancel, CommandId::Exit}) {
    FakeWindow other;
    Session quitting(other);
    other.attach(quitting);
    quitting.start();
    quitting.command(id);
    EXPECT_FALSE(other.timedOut) << id;
    EXPECT_EQ(other.endings, 1) << id;
    EXPECT_TRUE(quitting.jobWorker().hasEnded()) << id;
  }
}

TEST_F(SessionQuitTest, QuitRunsSafelyAgainAndNothingRunsAfterIt) {
  ASSERT_TRUE(com1);
  session.quit(window);
  session.command(CommandId::Cancel);
  session.command(CommandId::Receive);  // after the end: nobody takes it
  session.quit(window);
  EXPECT_FALSE(window.timedOut);
  EXPECT_EQ(window.endings, 3);
  EXPECT_EQ(window.events.back(), "end");
  // The worker's thread is gone, and the Receive did not replace the Quit left in the slot.
  EXPECT_TRUE(session.jobWorker().hasEnded());
  EXPECT_EQ(session.jobWorker().pendingCode(), JobCode::Quit);
  EXPECT_TRUE(com1->commandLog().empty());
  EXPECT_EQ(session.jobWorker().finishedCodes(), 0u);
}

TEST_F(SessionQuitTest, QuitGivenWhileTheQuitWaitsDoesNothing) {
  receiveUnderWay();
  int nested = 0;
  window.afterServedCall = [&] {
    if (!session.isQuitting() || nested++ > 0) return;
    session.quit(window);
    session.command(CommandId::Exit);
    EXPECT_EQ(window.endings, 0);
  };
  session.quit(window);
  window.afterServedCall = nullptr;
  EXPECT_EQ(nested > 0, true);
  EXPECT_FALSE(window.timedOut);
  EXPECT_EQ(window.endings, 1);
}

TEST(SessionLifeTest, QuitBeforeStartEndsTheWindowWithoutWaiting) {
  FakeWindow window;
  Session session(window);
  window.attach(session);
  session.quit(window);
  EXPECT_EQ(window.serves, 0);
  EXPECT_EQ(window.endings, 1);
}

// The worker reads the selected port and calls the window until it has ended: destroying the
// session during a job lets the job finish before anything it uses goes away.
TEST(SessionLifeTest, DestroyedDuringACommandJobLetsTheJobFinish) {
  EmulatorConfig config;
  config.paced = true;
  ControllerEmulator emulator(config);
  ASSERT_TRUE(emulator.start());
  setenv("QUORVANE_COM2", emulator.devicePath().c_str(), 1);
  {
    FakeWindow window;
    auto session = std::make_unique<Session>(window);
    window.attach(*session);
    session->start();
    session->command(CommandId::PortCom2);
    session->command(CommandId::PttOff);
    ASSERT_TRUE(window.serveUntil([&] { return !emulator.commandLog().empty(); }));
    session.reset();
    EXPECT_EQ(eepromImage.statusWindow, nullptr);
  }
  EXPECT_EQ(emulator.commandLog().back(), "PTTOFF");
  eepromImage.close();
}

}  // namespace
