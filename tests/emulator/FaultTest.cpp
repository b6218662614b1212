// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ProgramSide.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

// Until the emulator has taken every line in lines, at most a few seconds.
bool logged(const ControllerEmulator& emulator, size_t lines) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (emulator.commandLog().size() < lines) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Once the emulator has decided on every line sent so far, nothing more comes of them: the
// controller back to life answers the next command, and its reply is the first thing that comes.
void expectNothingMoreThenAnAnswer(ControllerEmulator& emulator, ProgramSide& program,
                                   size_t linesSent) {
  ASSERT_TRUE(logged(emulator, linesSent));
  emulator.setFaults({});
  program.send("RB\r\n");
  EXPECT_EQ(program.readLine(), "OK\r\n");
}

struct FaultCase {
  const char* name;
  EmulatorFaults faults;
  const char* command;
  std::string wire;  // every byte the program receives
};

EmulatorFaults errorAt(int32_t address) {
  EmulatorFaults faults;
  faults.errorAddresses = {address};
  return faults;
}

std::vector<FaultCase> faultCases() {
  EmulatorFaults silent;
  silent.silent = true;
  EmulatorFaults noHex;
  noHex.noHexDigits = true;
  EmulatorFaults noise;
  noise.noise = "#~";
  EmulatorFaults trailing;
  trailing.trailingNoise = "zz";
  EmulatorFaults overlong;
  overlong.overlongReplies = true;
  return {
      {"silent", silent, "VERSION", ""},
      {"error address read", errorAt(5), "?05", "ERROR\r\n"},
      {"error address write", errorAt(5), "!05=11", "ERROR\r\n"},
      {"error address spares others", errorAt(5), "?06", "?06=01\r\n"},
      {"no hex digits", noHex, "?05", "?05=--\r\n"},
      {"no hex digits spares version", noHex, "VERSION", "VERSION 2.3.1\r\n"},
      {"noise before the line", noise, "RB", "#~OK\r\n"},
      {"noise after the reply", trailing, "RB", "OK\r\nzz"},
      {"overlong", overlong, "?0F", "?0F=03" + std::string(60, 'X') + "\r\n"},
  };
}

TEST(EmulatorFaultModes, EachFaultShapesTheReply) {
  for (const FaultCase& fault : faultCases()) {
    SCOPED_TRACE(fault.name);
    ControllerEmulator emulator;
    ASSERT_TRUE(emulator.start());
    emulator.setFaults(fault.faults);
    ProgramSide program(emulator.devicePath());
    program.send(std::string(fault.command) + "\r\n");
    EXPECT_EQ(program.readBytes(fault.wire.size()), fault.wire);
    expectNothingMoreThenAnAnswer(emulator, program, 1);
    // Even an unanswered command was received and is logged; a refused write stores nothing.
    EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{fault.command, "RB"}));
    EXPECT_EQ(emulator.eeprom()[5], 0x2C);
  }
}

TEST(EmulatorFaultModes, SilentAfterAnswersThatManyFromWhenItWasSet) {
  ControllerEmulator emulator;
  ASSERT_TRUE(emulator.start());
  ProgramSide program(emulator.devicePath());
  EXPECT_EQ(program.exchange("RB"), "OK");  // before the fault: does not count
  EmulatorFaults faults;
  faults.silentAfter = 2;
  emulator.setFaults(faults);
  EXPECT_EQ(program.exchange("VERSION"), "VERSION 2.3.1");
  EXPECT_EQ(program.exchange("?0F"), "?0F=03");
  program.send("?0F\r\n");
  program.send("RB\r\n");
  expectNothingMoreThenAnAnswer(emulator, program, 5);
  EXPECT_EQ(emulator.commandLog().size(), 6u);
}

TEST(EmulatorFaultModes, SilentAfterZeroNeverAnswers) {
  EmulatorConfig config;
  config.faults.silentAfter = 0;
  ControllerEmulator emulator(config);
  ASSERT_TRUE(emulator.start());
  ProgramSide program(emulator.devicePath());
  program.send("VERSION\r\n");
  expectNothingMoreThenAnAnswer(emulator, program, 1);
}

TEST(EmulatorFaultModes, TrailingNoiseWaitsForTheNextCommandsFlush) {
  ControllerEmulator emulator;
  ASSERT_TRUE(emulator.start());
  EmulatorFaults faults;
  faults.trailingNoise = "\r\nJUNK";
  emulator.setFaults(faults);
  ProgramSide program(emulator.devicePath());
  EXPECT_EQ(program.exchange("RB"), "OK");
  // Left unread, the noise is what a reader that did not flush takes as the next reply.
  EXPECT_EQ(program.readLine(), "\r\n");
  EXPECT_EQ(program.readBytes(4), "JUNK");
}

}  // namespace
