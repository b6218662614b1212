// SPDX-License-Identifier: GPL-3.0-or-later
// What every job does when the port cannot be opened or the controller's version is not right.
#include "tests/worker/WorkerFixture.h"

namespace {

enum class Situation { PortMissing, NoVersionReply, WrongVersionReply, UnsupportedVersion };

struct SituationRow {
  const char* name;
  Situation situation;
  const char* versionReply;  // what the worker keeps from the query
};

const SituationRow situations[] = {
    {"PortMissing", Situation::PortMissing, ""},
    {"NoVersionReply", Situation::NoVersionReply, ""},
    {"WrongVersionReply", Situation::WrongVersionReply, "HELLO"},
    {"UnsupportedVersion", Situation::UnsupportedVersion, "VERSION 2.4.0"},
};

struct JobRow {
  const char* name;
  JobCode code;
  bool transfer;
};

const JobRow jobs[] = {
    {"Receive", JobCode::Receive, true},         {"SendAll", JobCode::SendAll, true},
    {"SendChanged", JobCode::SendChanged, true}, {"Reset", JobCode::Reset, false},
    {"PttOff", JobCode::PttOff, false},          {"TestCall", JobCode::TestCall, false},
};

void PrintTo(const SituationRow& row, std::ostream* out) {
  *out << row.name;
}
void PrintTo(const JobRow& row, std::ostream* out) {
  *out << row.name;
}

class JobFailureTest : public WorkerTest,
                       public ::testing::WithParamInterface<std::tuple<SituationRow, JobRow>> {
 protected:
  void arrange(Situation situation) {
    switch (situation) {
      case Situation::PortMissing:
        port.set(MissingPort);
        break;
      case Situation::NoVersionReply: {
        EmulatorFaults silent;
        silent.silent = true;
        emulator.setFaults(silent);
        break;
      }
      case Situation::WrongVersionReply:
        emulator.setVersionLine("HELLO");
        break;
      case Situation::UnsupportedVersion:
        emulator.setVersionLine("VERSION 2.4.0");
        break;
    }
  }

  // The StatusLine texts the job must show, and nothing else.
  static std::vector<std::string> expectedStatuses(Situation situation, bool transfer) {
    switch (situation) {
      case Situation::PortMissing:
        return {std::string("Error opening ") + MissingPort +
                ": no such device! Is the adapter plugged in?"};
      case Situation::NoVersionReply:
      case Situation::WrongVersionReply:
        if (transfer) return {VersionError};
        return {};
      case Situation::UnsupportedVersion:
        return {
            "AVR returns 'VERSION 2.4.0': This Repeater-Version is not supported in the moment"};
    }
    return {};
  }
};

TEST_P(JobFailureTest, EndsTheJobWithItsMessageAndPortState) {
  const auto& [row, job] = GetParam();
  arrange(row.situation);
  runJob(job.code);
  EXPECT_EQ(window.statuses(), expectedStatuses(row.situation, job.transfer));
  EXPECT_TRUE(window.titles.empty()) << "title set to " << window.lastTitle();
  EXPECT_EQ(window.formToImageCalls, 0);
  EXPECT_EQ(window.imageToFormCalls, 0);
  // Only the version query went out: no transfer, no command, no reset.
  const std::vector<std::string> queried = row.situation == Situation::PortMissing
                                               ? std::vector<std::string>{}
                                               : std::vector<std::string>{"VERSION"};
  EXPECT_EQ(emulator.commandLog(), queried);
  EXPECT_STREQ(worker.lastVersionReply(), row.versionReply);
  // A transfer closes the port on every path; a command job leaves an opened port open.
  const bool opened = row.situation != Situation::PortMissing;
  EXPECT_EQ(eepromImage.isOpen, opened && !job.transfer);
  EXPECT_EQ(worker.pendingCode(), JobCode::None);
}

INSTANTIATE_TEST_SUITE_P(FailureTable, JobFailureTest,
                         ::testing::Combine(::testing::ValuesIn(situations),
                                            ::testing::ValuesIn(jobs)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// The reply of the last query stays until the next query replaces it, accepted or not.
TEST_F(WorkerTest, VersionReplyIsKeptBetweenJobs) {
  runJob(JobCode::PttOn);
  EXPECT_STREQ(worker.lastVersionReply(), "VERSION 2.3.1");
  emulator.setVersionLine("VERSION 2.2.0");
  runJob(JobCode::Reset);
  EXPECT_STREQ(worker.lastVersionReply(), "VERSION 2.2.0");
  EXPECT_EQ(window.lastTitle(), "Quorvane VERSION 2.2.0");
  emulator.setVersionLine("VERSION 9.9.9");
  runJob(JobCode::Reset);
  EXPECT_STREQ(worker.lastVersionReply(), "VERSION 9.9.9");
  // A refused version leaves the title of the last accepted one.
  EXPECT_EQ(window.lastTitle(), "Quorvane VERSION 2.2.0");
  EXPECT_EQ(window.titles.size(), 2u);
}

}  // namespace
