// SPDX-License-Identifier: GPL-3.0-or-later
// The seven command jobs: their messages, the PTT state, and the port they leave open.
#include "tests/worker/WorkerFixture.h"

namespace {

struct CommandRow {
  const char* name;
  JobCode code;
  const char* line;  // the command the controller receives
  bool needsPttOff;
  const char* refusal;
  const char* success;
  const char* failure;
  PttState pttAfterSuccess;  // starting from PttState::Off for the tests, Unset for the others
};

const CommandRow commandRows[] = {
    {"RogerBeep", JobCode::TestRogerBeep, "RB", true, "TESTRB-Command failed: PTT is NOT OFF",
     "RogerBeep-Test executed", "TESTRB-Command failed", PttState::Off},
    {"Call", JobCode::TestCall, "CALL", true, "TESTCALL-Command failed: PTT is NOT OFF",
     "Call-Test executed", "TESTCALL-Command failed", PttState::Off},
    {"Cw", JobCode::TestCw, "CW", true, "TESTCW-Command failed: PTT is NOT OFF", "CW-Test executed",
     "TESTCW-Command failed", PttState::Off},
    {"Reset", JobCode::Reset, "RESET", false, nullptr, "Reset executed", "Reset-Command failed",
     PttState::Unset},
    {"PttAuto", JobCode::PttAuto, "PTTAUTO", false, nullptr, "PTT is now in automatic mode",
     "PTTAUTO-Command failed", PttState::NotOff},
    {"PttOn", JobCode::PttOn, "PTTON", false, nullptr, "PTT is now ON", "PTTON-Command failed",
     PttState::NotOff},
    {"PttOff", JobCode::PttOff, "PTTOFF", false, nullptr, "PTT is now OFF", "PTTOFF-Command failed",
     PttState::Off},
};

void PrintTo(const CommandRow& row, std::ostream* out) {
  *out << row.name;
}

class CommandJobTest : public WorkerTest, public ::testing::WithParamInterface<CommandRow> {
 protected:
  // The tests run only after a successful PTT Off.
  void allowTests() {
    if (!GetParam().needsPttOff) return;
    runJob(JobCode::PttOff);
    ASSERT_EQ(window.lastStatus(), "PTT is now OFF");
    emulator.clearLog();
  }
  std::vector<std::string> statusesAfter(size_t count) const {
    const auto all = window.statuses();
    return {all.begin() + static_cast<long>(count), all.end()};
  }
};

TEST_P(CommandJobTest, SucceedsOnOkAndLeavesPortOpen) {
  const CommandRow& row = GetParam();
  allowTests();
  const size_t before = window.statuses().size();
  runJob(row.code);
  EXPECT_EQ(statusesAfter(before), std::vector<std::string>{row.success});
  EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{"VERSION", row.line}));
  EXPECT_EQ(window.lastTitle(), "Quorvane VERSION 2.3.1");
  EXPECT_EQ(worker.pttState(), row.pttAfterSuccess);
  EXPECT_TRUE(eepromImage.isOpen);
}

TEST_P(CommandJobTest, FailsWhenNotAnsweredAndKeepsPttState) {
  const CommandRow& row = GetParam();
  allowTests();
  const PttState before = worker.pttState();
  EmulatorFaults versionOnly;
  versionOnly.silentAfter = 1;
  runJobWithFaults(row.code, versionOnly);
  EXPECT_EQ(window.lastStatus(), row.failure);
  EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{"VERSION", row.line}));
  EXPECT_EQ(worker.pttState(), before);
  EXPECT_TRUE(eepromImage.isOpen);
}

// The three tests: the first rows of the table.
class TestJobTest : public CommandJobTest {};

TEST_P(TestJobTest, RefusedUnlessPttIsOff) {
  const CommandRow& row = GetParam();
  // Right after start, and after PTT On or Auto succeeded.
  for (JobCode before : {JobCode::None, JobCode::PttOn, JobCode::PttAuto}) {
    SCOPED_TRACE(static_cast<int>(before));
    if (before != JobCode::None) runJob(before);
    emulator.clearLog();
    runJob(row.code);
    EXPECT_EQ(window.lastStatus(), row.refusal);
    // The version is checked first; the test command itself is never sent.
    EXPECT_EQ(emulator.commandLog(), std::vector<std::string>{"VERSION"});
    EXPECT_TRUE(eepromImage.isOpen);
  }
}

auto rowName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(CommandTable, CommandJobTest, ::testing::ValuesIn(commandRows), rowName);
INSTANTIATE_TEST_SUITE_P(CommandTable, TestJobTest,
                         ::testing::ValuesIn(commandRows, commandRows + 3), rowName);

// A PTT command changes the state only when the controller confirms it.
struct PttStep {
  JobCode code;
  bool answered;
};

struct PttSequence {
  const char* name;
  std::vector<PttStep> steps;
  PttState stateAfter;
  bool testsRun;
};

TEST_F(WorkerTest, PttStateFollowsOnlyConfirmedCommands) {
  const PttSequence sequences[] = {
      {"nothing yet", {}, PttState::Unset, false},
      {"off", {{JobCode::PttOff, true}}, PttState::Off, true},
      {"off, then on fails",
       {{JobCode::PttOff, true}, {JobCode::PttOn, false}},
       PttState::Off,
       true},
      {"off, then auto fails",
       {{JobCode::PttOff, true}, {JobCode::PttAuto, false}},
       PttState::Off,
       true},
      {"off fails", {{JobCode::PttOff, false}}, PttState::Unset, false},
      {"on, then off fails",
       {{JobCode::PttOn, true}, {JobCode::PttOff, false}},
       PttState::NotOff,
       false},
      {"off, then on", {{JobCode::PttOff, true}, {JobCode::PttOn, true}}, PttState::NotOff, false},
      {"off, then reset", {{JobCode::PttOff, true}, {JobCode::Reset, true}}, PttState::Off, true},
      {"auto, then off", {{JobCode::PttAuto, true}, {JobCode::PttOff, true}}, PttState::Off, true},
  };
  for (const PttSequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // A fresh worker for each sequence: the state lives as long as the worker.
    worker.stop();
    JobWorker fresh;
    fresh.start(window, port);
    uint32_t finished = 0;
    auto run = [&](JobCode code) {
      fresh.submit(code);
      ++finished;
      ASSERT_TRUE(eventually([&] { return fresh.finishedCodes() >= finished; }));
    };
    for (const PttStep& step : sequence.steps) {
      EmulatorFaults faults;
      if (!step.answered) faults.silentAfter = 1;
      emulator.setFaults(faults);
      run(step.code);
      emulator.setFaults({});
    }
    EXPECT_EQ(fresh.pttState(), sequence.stateAfter);
    emulator.clearLog();
    run(JobCode::TestRogerBeep);
    EXPECT_EQ(window.lastStatus(), sequence.testsRun ? "RogerBeep-Test executed"
                                                     : "TESTRB-Command failed: PTT is NOT OFF");
    EXPECT_EQ(contains(emulator.commandLog(), "RB"), sequence.testsRun);
    fresh.stop();
  }
}

}  // namespace
