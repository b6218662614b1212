// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ProgramSide.h"
#include "tools/emulator/ControllerEmulator.h"
#include "tools/emulator/WireClock.h"

namespace {

using std::chrono::duration;
using std::chrono::steady_clock;

// 4800 baud 8N1: ten bits per byte.
constexpr double ByteTimeMs = 10 * 1000.0 / 4800;

struct PacedCase {
  const char* command;
  std::string reply;
};

// The command counts as arrived when its CR has crossed the wire; then every reply byte takes
// its own byte-time. Only the lower bound is asserted: a loaded machine is only ever slower.
TEST(EmulatorPacing, ExchangeTakesAtLeastItsWireTime) {
  const PacedCase cases[] = {
      {"?05", "?05=2C\r\n"},
      {"PTTAUTO", "OK\r\n"},
      {"VERSION", "VERSION 2.3.1\r\n"},
  };
  EmulatorConfig config;
  config.paced = true;
  ControllerEmulator emulator(config);
  ASSERT_TRUE(emulator.start());
  ProgramSide program(emulator.devicePath());
  for (const PacedCase& paced : cases) {
    SCOPED_TRACE(paced.command);
    const std::string command = std::string(paced.command) + "\r\n";
    const auto sent = steady_clock::now();
    program.send(command);
    EXPECT_EQ(program.readBytes(paced.reply.size()), paced.reply);
    const double elapsedMs = duration<double, std::milli>(steady_clock::now() - sent).count();
    const size_t wireBytes = (command.size() - 1) + paced.reply.size();  // up to CR, then reply
    EXPECT_GE(elapsedMs, wireBytes * ByteTimeMs * 0.99);
  }
}

TEST(EmulatorPacing, CanBeSwitchedOnWhileServing) {
  ControllerEmulator emulator;
  ASSERT_TRUE(emulator.start());
  ProgramSide program(emulator.devicePath());
  EXPECT_EQ(program.exchange("RB"), "OK");
  emulator.setPaced(true);
  EmulatorFaults faults;
  faults.overlongReplies = true;
  emulator.setFaults(faults);
  const auto sent = steady_clock::now();
  program.send("RB\r\n");
  const std::string reply = "OK" + std::string(60, 'X') + "\r\n";
  EXPECT_EQ(program.readBytes(reply.size()), reply);
  const double elapsedMs = duration<double, std::milli>(steady_clock::now() - sent).count();
  EXPECT_GE(elapsedMs, (3 + reply.size()) * ByteTimeMs * 0.99);
}

TEST(EmulatorLatencyTimer, ExpiresOnTheMultiplesOfItsPeriod) {
  constexpr int64_t Ms = 1'000'000;
  const struct {
    int64_t arrival;
    int64_t expiry;
  } cases[] = {
      {0, 0},
      {1, 16 * Ms},
      {16 * Ms - 1, 16 * Ms},
      {16 * Ms, 16 * Ms},
      {16 * Ms + 1, 32 * Ms},
      {1000 * Ms + 5, 1008 * Ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arrival);
    EXPECT_EQ(latencyTimerExpiry(c.arrival, 16 * Ms), c.expiry);
  }
}

// A reply reaches the program no sooner than the first expiry of the adapter's timer after its
// last byte reached the adapter: at once unpaced, after its wire time paced. Lower bounds only.
TEST(EmulatorLatencyTimer, HoldsEachReplyUntilTheTimerRunsOut) {
  constexpr int64_t TimerNs = 40'000'000;
  for (const bool paced : {false, true}) {
    SCOPED_TRACE(paced ? "paced" : "instant");
    EmulatorConfig config;
    config.paced = paced;
    config.latencyTimerMs = 40;
    ControllerEmulator emulator(config);
    ASSERT_TRUE(emulator.start());
    ProgramSide program(emulator.devicePath());
    const PacedCase cases[] = {{"?05", "?05=2C\r\n"}, {"RB", "OK\r\n"}, {"?06", "?06=01\r\n"}};
    for (const PacedCase& c : cases) {
      SCOPED_TRACE(c.command);
      const std::string command = std::string(c.command) + "\r\n";
      const int64_t sent = monotonicNowNs();
      program.send(command);
      EXPECT_EQ(program.readBytes(c.reply.size()), c.reply);
      const int64_t arrived = monotonicNowNs();
      const auto wireNs = static_cast<int64_t>(command.size() - 1 + c.reply.size()) * ByteTimeNs;
      const int64_t atAdapter = sent + (paced ? wireNs : 0);
      EXPECT_GE(arrived, (atAdapter + TimerNs - 1) / TimerNs * TimerNs);
    }
  }
}

}  // namespace
