#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ProgramSide.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

using std::chrono::milliseconds;

// Long enough to see that nothing comes from an instant emulator on a loaded machine.
constexpr milliseconds QuietWindow(150);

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
    EXPECT_EQ(program.readFor(fault.wire.empty() ? QuietWindow : milliseconds(20)), "");
    // Even an unanswered command was received and is logged; a refused write stores nothing.
    EXPECT_EQ(emulator.commandLog(), std::vector<std::string>{fault.command});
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
  EXPECT_EQ(program.readFor(QuietWindow), "");
  program.send("RB\r\n");
  EXPECT_EQ(program.readFor(QuietWindow), "");
  EXPECT_EQ(emulator.commandLog().size(), 5u);
  emulator.setFaults({});  // a controller back to life
  EXPECT_EQ(program.exchange("RB"), "OK");
}

TEST(EmulatorFaultModes, SilentAfterZeroNeverAnswers) {
  EmulatorConfig config;
  config.faults.silentAfter = 0;
  ControllerEmulator emulator(config);
  ASSERT_TRUE(emulator.start());
  ProgramSide program(emulator.devicePath());
  program.send("VERSION\r\n");
  EXPECT_EQ(program.readFor(QuietWindow), "");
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
