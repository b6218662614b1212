// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "tests/emulator/ProgramSide.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

// The program's side of the line set to speed and stop bits. (A Linux pseudo-terminal keeps 8
// data bits and no parity whatever it is given.)
void setLine(int fd, speed_t speed, tcflag_t stop) {
  termios settings{};
  ASSERT_EQ(tcgetattr(fd, &settings), 0);
  cfmakeraw(&settings);
  settings.c_cflag &= ~CSTOPB;
  settings.c_cflag |= stop | CLOCAL | CREAD;
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &settings), 0);
}

// Counts the commands the emulator has decided on, answered or not.
struct Decisions {
  std::mutex mutex;
  std::condition_variable changed;
  int served = 0;
  bool lastReplied = false;

  // Waits until the emulator has decided on the count-th command; false after 5 s.
  bool waitFor(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return served >= count; });
  }
};

TEST(EmulatorRequireLine, AnswersOnlyWhileTheLineIs4800N81) {
  struct Case {
    const char* name;
    speed_t speed;
    tcflag_t stop;
    bool answered;
  };
  const Case cases[] = {
      {"4800 8N1", B4800, 0, true},       {"9600 8N1", B9600, 0, false},
      {"2400 8N1", B2400, 0, false},      {"4800 8N2", B4800, CSTOPB, false},
      {"4800 8N1 again", B4800, 0, true},
  };
  EmulatorConfig config;
  config.requireLine = true;
  ControllerEmulator emulator(config);
  Decisions decisions;
  emulator.setTrafficObserver([&](const std::string&, const std::string&, bool replied) {
    std::lock_guard lock(decisions.mutex);
    ++decisions.served;
    decisions.lastReplied = replied;
    decisions.changed.notify_all();
  });
  ASSERT_TRUE(emulator.start());
  ProgramSide program(emulator.devicePath());
  ASSERT_TRUE(program.isOpen());
  int sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setLine(program.descriptor(), c.speed, c.stop);
    program.send("VERSION\r\n");
    ASSERT_TRUE(decisions.waitFor(++sent));
    {
      std::lock_guard lock(decisions.mutex);
      EXPECT_EQ(decisions.lastReplied, c.answered);
    }
    if (c.answered) {
      EXPECT_EQ(program.readLine(), "VERSION 2.3.1\r\n");
    }
  }
}

TEST(EmulatorRequireLine, WithoutItAnyLineIsAnswered) {
  ControllerEmulator emulator;
  ASSERT_TRUE(emulator.start());
  ProgramSide program(emulator.devicePath());
  setLine(program.descriptor(), B9600, CSTOPB);
  EXPECT_EQ(program.exchange("VERSION"), "VERSION 2.3.1");
}

}  // namespace
