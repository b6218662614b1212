// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ProgramSide.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool pathExists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

TEST(EmulatorLifecycle, ServesAcrossTheProgramsOpensAndCloses) {
  ControllerEmulator emulator;
  ASSERT_TRUE(emulator.start());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ProgramSide program(emulator.devicePath());
    ASSERT_TRUE(program.isOpen());
    EXPECT_EQ(program.exchange("VERSION"), "VERSION 2.3.1");
  }
  EXPECT_EQ(emulator.commandLog().size(), 3u);
}

// A program takes the port with TIOCEXCL; its close must free the line for its next open, as a
// real port does, or every later open by a user other than root fails with EBUSY.
TEST(EmulatorLifecycle, ProgramsCloseEndsItsExclusiveUse) {
  for (const bool closedWhileStopped : {false, true}) {
    SCOPED_TRACE(closedWhileStopped ? "closed while stopped" : "closed while serving");
    ControllerEmulator emulator;
    ASSERT_TRUE(emulator.start());
    ProgramSide observer(emulator.devicePath());
    ProgramSide program(emulator.devicePath());
    ASSERT_EQ(ioctl(program.descriptor(), TIOCEXCL), 0);
    int exclusive = 0;
    ASSERT_EQ(ioctl(observer.descriptor(), TIOCGEXCL, &exclusive), 0);
    ASSERT_EQ(exclusive, 1);
    if (closedWhileStopped) emulator.stop();
    program.close();
    if (closedWhileStopped) {
      ASSERT_TRUE(emulator.start());
    }
    const auto deadline = steady_clock::now() + std::chrono::seconds(2);
    while (exclusive != 0 && steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
      ASSERT_EQ(ioctl(observer.descriptor(), TIOCGEXCL, &exclusive), 0);
    }
    EXPECT_EQ(exclusive, 0);
    EXPECT_EQ(observer.exchange("RB"), "OK");
  }
}

TEST(EmulatorLifecycle, LineIsRawBeforeTheProgramConfiguresIt) {
  ControllerEmulator emulator;
  ASSERT_TRUE(emulator.start());
  ProgramSide program(emulator.devicePath());
  // A cooked line would echo the command and turn CR into LF.
  program.send("RB\r");
  EXPECT_EQ(program.readBytes(4), "OK\r\n");
  // Nothing else came back: the next reply comes first.
  EXPECT_EQ(program.exchange("VERSION"), "VERSION 2.3.1");
  EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{"RB", "VERSION"}));
}

TEST(EmulatorLifecycle, PulledCableFailsReadsRemovesThePathAndStartPlugsInANewOne) {
  EmulatorConfig config;
  config.versionLine = "VERSION 2.2.0";
  ControllerEmulator emulator(config);
  ASSERT_TRUE(emulator.start());
  const std::string oldPath = emulator.devicePath();
  ProgramSide program(oldPath);
  EXPECT_EQ(program.exchange("!07=99"), "OK");

  emulator.pullCable();
  // The line is hung up: poll wakes with an error, reads bring nothing, writes fail.
  pollfd wait{program.descriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&wait, 1, 1000), 1);
  EXPECT_NE(wait.revents & POLLHUP, 0);
  char byte = 'x';
  EXPECT_LE(read(program.descriptor(), &byte, 1), 0);
  EXPECT_EQ(write(program.descriptor(), &byte, 1), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_FALSE(pathExists(oldPath));
  program.close();

  ASSERT_TRUE(emulator.start());
  ProgramSide replugged(emulator.devicePath());
  ASSERT_TRUE(replugged.isOpen());
  EXPECT_EQ(replugged.exchange("?07"), "?07=99");
  EXPECT_EQ(replugged.exchange("VERSION"), "VERSION 2.2.0");
  EXPECT_EQ(emulator.commandLog().size(), 3u);
}

TEST(EmulatorLifecycle, StoppedControllerIsSilentAndStartResumesOnTheSameLine) {
  ControllerEmulator emulator;
  ASSERT_TRUE(emulator.start());
  const std::string path = emulator.devicePath();
  ProgramSide program(path);
  emulator.stop();
  program.send("RB\r\n");
  ASSERT_TRUE(emulator.start());
  EXPECT_EQ(emulator.devicePath(), path);
  // What was sent while stopped never reached the controller: no "OK" comes before this reply.
  EXPECT_EQ(program.exchange("VERSION"), "VERSION 2.3.1");
  EXPECT_EQ(emulator.commandLog(), std::vector<std::string>{"VERSION"});
}

TEST(EmulatorLifecycle, StopEndsServingPromptlyEvenInTheMiddleOfAPacedReply) {
  EmulatorConfig config;
  config.paced = true;
  config.faults.noise = std::string(5000, '.');  // about 10 s on the wire
  ControllerEmulator emulator(config);
  ASSERT_TRUE(emulator.start());
  ProgramSide program(emulator.devicePath());
  program.send("RB\r\n");
  EXPECT_EQ(program.readBytes(3), "...");  // the reply is under way
  emulator.stop();
  // stop() has ended the serving thread, so what it sent has arrived: a reply cut off within a
  // few bytes, far from its end and from the 4 KiB the line holds before the sender waits.
  int arrived = 0;
  ASSERT_EQ(ioctl(program.descriptor(), FIONREAD, &arrived), 0);
  EXPECT_LT(arrived, 1000);
}

TEST(EmulatorLifecycle, StartTwiceAndStopTwiceAreHarmless) {
  ControllerEmulator emulator;
  ASSERT_TRUE(emulator.start());
  ASSERT_TRUE(emulator.start());
  ProgramSide program(emulator.devicePath());
  EXPECT_EQ(program.exchange("RB"), "OK");
  emulator.stop();
  emulator.stop();
  emulator.pullCable();
  emulator.pullCable();
}

}  // namespace
