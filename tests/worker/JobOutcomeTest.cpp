// SPDX-License-Identifier: GPL-3.0-or-later
// What observers hear of each job: progress per byte and one outcome per job, as values.
#include <cstring>
#include <mutex>
#include <string>

#include "form/FormValues.h"
#include "tests/worker/WorkerFixture.h"
#include "worker/OutcomeText.h"

namespace {

// Control 1004 shows byte 9, one byte wide.
constexpr int32_t Byte9Field = 1004;

struct Step {
  JobCode code;
  int32_t address;
  TransferDirection direction;
};

class RecordingObserver : public JobObserver {
 public:
  void transferProgress(JobCode code, int32_t address, TransferDirection direction) override {
    std::lock_guard lock(mutex);
    steps.push_back({code, address, direction});
  }
  void jobEnded(const JobOutcome& outcome) override {
    std::lock_guard lock(mutex);
    outcomes.push_back(outcome);
  }
  std::vector<JobOutcome> ended() const {
    std::lock_guard lock(mutex);
    return outcomes;
  }
  std::vector<Step> progress() const {
    std::lock_guard lock(mutex);
    return steps;
  }

 private:
  mutable std::mutex mutex;
  std::vector<Step> steps;
  std::vector<JobOutcome> outcomes;
};

std::vector<uint8_t> bytesOf(const uint8_t (&bytes)[ImageSize]) {
  return {bytes, bytes + ImageSize};
}

// The addresses flagged 1, in order.
std::vector<int32_t> addressesOf(const uint8_t (&flags)[ImageSize]) {
  std::vector<int32_t> addresses;
  for (int32_t a = 0; a < ImageSize; ++a) {
    if (flags[a] != 0) addresses.push_back(a);
  }
  return addresses;
}

class JobOutcomeTest : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    worker.addObserver(observer);
  }

  // The image and the form as after a Receive, then byte 9 edited in the form to 77.
  void editByte9() {
    const std::vector<uint8_t> block = controllerBlock();
    std::memcpy(eepromImage.bytes, block.data(), ImageSize);
    std::memset(eepromImage.changed, 0, sizeof eepromImage.changed);
    imageToFormValues(eepromImage.block, window.form);
    window.form.texts[Byte9Field] = "77";
  }

  // Checks that progress went over addresses 0 to last, in order, all for code and direction.
  void expectProgress(JobCode code, TransferDirection direction, int32_t last) {
    const std::vector<Step> steps = observer.progress();
    ASSERT_EQ(steps.size(), static_cast<size_t>(last + 1));
    for (int32_t a = 0; a <= last; ++a) {
      EXPECT_EQ(steps[a].code, code);
      EXPECT_EQ(steps[a].address, a);
      EXPECT_EQ(steps[a].direction, direction);
    }
  }

  RecordingObserver observer;
};

TEST_F(JobOutcomeTest, ReceiveGivesTheBlockReadAndTheVersion) {
  runJob(JobCode::Receive);
  const auto outcomes = observer.ended();
  ASSERT_EQ(outcomes.size(), 1u);
  const JobOutcome& o = outcomes[0];
  EXPECT_EQ(o.code, JobCode::Receive);
  EXPECT_TRUE(o.succeeded());
  EXPECT_TRUE(o.completed);
  EXPECT_STREQ(o.versionReply, "VERSION 2.3.1");
  EXPECT_EQ(std::string(o.portName), emulator.devicePath());
  EXPECT_EQ(bytesOf(o.bytes), controllerBlock());
  EXPECT_EQ(addressesOf(o.written), std::vector<int32_t>{});
  EXPECT_EQ(o.failedAddress, -1);
  expectProgress(JobCode::Receive, TransferDirection::Reading, 51);
}

TEST_F(JobOutcomeTest, FailedReceiveGivesTheAddressAndNoBytes) {
  EmulatorFaults faults;
  faults.errorAddresses = {0x1A};
  runJobWithFaults(JobCode::Receive, faults);
  const auto outcomes = observer.ended();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].failure, JobFailure::TransferFailed);
  EXPECT_EQ(outcomes[0].failedAddress, 0x1A);
  EXPECT_FALSE(outcomes[0].completed);
  EXPECT_EQ(bytesOf(outcomes[0].bytes), std::vector<uint8_t>(ImageSize, 0));
  EXPECT_STREQ(outcomes[0].versionReply, "VERSION 2.3.1");
  expectProgress(JobCode::Receive, TransferDirection::Reading, 0x1A);
}

TEST_F(JobOutcomeTest, SendAllGivesEveryAddressWrittenThenTheResetsOutcome) {
  editByte9();
  runJob(JobCode::SendAll, 2);
  const auto outcomes = observer.ended();
  ASSERT_EQ(outcomes.size(), 2u);
  const JobOutcome& send = outcomes[0];
  EXPECT_EQ(send.code, JobCode::SendAll);
  EXPECT_TRUE(send.succeeded());
  EXPECT_TRUE(send.completed);
  EXPECT_EQ(bytesOf(send.written), std::vector<uint8_t>(ImageSize, 1));
  EXPECT_EQ(send.bytes[9], 77);
  EXPECT_EQ(bytesOf(send.bytes), controllerBlock());
  EXPECT_EQ(outcomes[1].code, JobCode::Reset);
  EXPECT_TRUE(outcomes[1].succeeded());
  // The reset sends no bytes: no progress of its own.
  expectProgress(JobCode::SendAll, TransferDirection::Writing, 51);
}

TEST_F(JobOutcomeTest, SendFailingPartWayGivesOnlyTheConfirmedAddresses) {
  struct Case {
    const char* name;
    JobCode code;
    std::vector<int32_t> written;
  };
  // Flags at 3, 9 (the edit) and 20; byte 20's write is refused.
  std::vector<int32_t> firstTwenty(20);
  for (int32_t a = 0; a < 20; ++a) firstTwenty[a] = a;
  const Case cases[] = {
      {"update", JobCode::SendChanged, {3, 9}},
      {"all", JobCode::SendAll, firstTwenty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editByte9();
    eepromImage.changed[3] = 1;
    eepromImage.changed[20] = 1;
    const size_t before = observer.ended().size();
    EmulatorFaults faults;
    faults.errorAddresses = {20};
    runJobWithFaults(c.code, faults);
    const auto outcomes = observer.ended();
    ASSERT_EQ(outcomes.size(), before + 1);  // and no reset
    const JobOutcome& o = outcomes.back();
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.failure, JobFailure::TransferFailed);
    EXPECT_EQ(o.failedAddress, 20);
    EXPECT_FALSE(o.completed);
    EXPECT_EQ(addressesOf(o.written), c.written);
    EXPECT_EQ(o.bytes[9], 77);
  }
}

TEST_F(JobOutcomeTest, RefusalsAndFailuresCarryTheirCause) {
  // Unsupported version, for a transfer and for a command.
  emulator.setVersionLine("VERSION 2.4.0");
  runJob(JobCode::Receive);
  runJob(JobCode::Reset);
  emulator.setVersionLine("VERSION 2.3.1");
  // A test before PTT Off, then a command that gets the version but no confirmation.
  runJob(JobCode::TestCall);
  EmulatorFaults afterVersion;
  afterVersion.silentAfter = 1;
  runJobWithFaults(JobCode::PttOff, afterVersion);
  const auto outcomes = observer.ended();
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0].failure, JobFailure::UnsupportedVersion);
  EXPECT_STREQ(outcomes[0].versionReply, "VERSION 2.4.0");
  EXPECT_EQ(outcomes[1].code, JobCode::Reset);
  EXPECT_EQ(outcomes[1].failure, JobFailure::UnsupportedVersion);
  EXPECT_EQ(outcomes[2].code, JobCode::TestCall);
  EXPECT_EQ(outcomes[2].failure, JobFailure::PttNotOff);
  EXPECT_STREQ(outcomes[2].versionReply, "VERSION 2.3.1");
  EXPECT_EQ(outcomes[3].code, JobCode::PttOff);
  EXPECT_EQ(outcomes[3].failure, JobFailure::CommandFailed);
  for (const JobOutcome& o : outcomes) EXPECT_FALSE(o.succeeded());
  EXPECT_TRUE(observer.progress().empty());
}

TEST_F(JobOutcomeTest, APortThatDoesNotOpenGivesTheCauseAndDevice) {
  port.set(MissingPort);
  runJob(JobCode::SendChanged);
  const auto outcomes = observer.ended();
  ASSERT_EQ(outcomes.size(), 1u);
  const JobOutcome& o = outcomes[0];
  EXPECT_EQ(o.failure, JobFailure::PortOpen);
  EXPECT_EQ(o.openFailure.cause, OpenFailureCause::NoDevice);
  EXPECT_STREQ(o.portName, "/nonexistent/quorvane-tty");
  EXPECT_STREQ(o.devicePath, "/nonexistent/quorvane-tty");
  EXPECT_STREQ(o.versionReply, "");
  EXPECT_EQ(window.formToImageCalls, 0);
  EXPECT_EQ(addressesOf(o.written), std::vector<int32_t>{});
}

// After a board answered, a job whose port does not open claims no board: its outcome has no
// version reply and no bytes, while the worker keeps the last reply a board gave, and neither
// the title nor the form is touched.
TEST_F(JobOutcomeTest, AFailedOpenAfterABoardAnsweredClaimsNoBoard) {
  runJob(JobCode::Receive);
  ASSERT_EQ(window.titles, std::vector<std::string>{"Quorvane VERSION 2.3.1"});
  for (const JobCode code : {JobCode::Receive, JobCode::SendAll, JobCode::PttOff}) {
    port.set(MissingPort);
    runJob(code);
    const auto outcomes = observer.ended();
    const JobOutcome& o = outcomes.back();
    EXPECT_EQ(o.code, code);
    EXPECT_EQ(o.failure, JobFailure::PortOpen);
    EXPECT_STREQ(o.versionReply, "");
    EXPECT_FALSE(o.completed);
    EXPECT_EQ(bytesOf(o.bytes), std::vector<uint8_t>(ImageSize, 0));
    EXPECT_STREQ(worker.lastVersionReply(), "VERSION 2.3.1");
  }
  EXPECT_EQ(window.titles.size(), 1u);
  EXPECT_EQ(window.imageToFormCalls, 1);
  EXPECT_EQ(window.formToImageCalls, 0);
  // The next board that answers replaces the reply, and its outcome carries it.
  emulator.setVersionLine("VERSION 2.2.0");
  port.set(emulator.devicePath().c_str());
  runJob(JobCode::PttOff);
  EXPECT_STREQ(observer.ended().back().versionReply, "VERSION 2.2.0");
  EXPECT_STREQ(worker.lastVersionReply(), "VERSION 2.2.0");
}

TEST_F(JobOutcomeTest, ARemovedObserverHearsNoMore) {
  RecordingObserver second;
  worker.addObserver(second);
  runJob(JobCode::PttOff);
  worker.removeObserver(second);
  runJob(JobCode::PttOn);
  ASSERT_EQ(second.ended().size(), 1u);
  EXPECT_EQ(second.ended()[0].code, JobCode::PttOff);
  ASSERT_EQ(observer.ended().size(), 2u);
  EXPECT_EQ(observer.ended()[1].code, JobCode::PttOn);
  // Ignored codes run no job and end none.
  runJob(static_cast<JobCode>(8));
  EXPECT_EQ(observer.ended().size(), 2u);
}

// The words of each outcome, and whether the StatusLine shows them.
TEST(OutcomeText, EachOutcomeHasItsWords) {
  struct Case {
    JobCode code;
    JobFailure failure;
    const char* text;
    bool shown;
  };
  const Case cases[] = {
      {JobCode::Receive, JobFailure::None, "Receiving from AVR successful!", true},
      {JobCode::SendChanged, JobFailure::None, "Sending to AVR successful!", true},
      {JobCode::Receive, JobFailure::TransferFailed, "Receiving from AVR failed at Byte 0x1D!",
       true},
      {JobCode::SendAll, JobFailure::TransferFailed, "Sending to AVR failed at Byte 0x1D!", true},
      {JobCode::SendAll, JobFailure::NoVersionReply,
       "Error getting Version-ID from AVR! Is the AVR connected?", true},
      // A command job leaves the StatusLine, but the words still say what happened.
      {JobCode::Reset, JobFailure::NoVersionReply,
       "Error getting Version-ID from AVR! Is the AVR connected?", false},
      {JobCode::PttOn, JobFailure::UnsupportedVersion,
       "AVR returns 'VERSION 9.9.9': This Repeater-Version is not supported in the moment", true},
      {JobCode::TestCw, JobFailure::PttNotOff, "TESTCW-Command failed: PTT is NOT OFF", true},
      {JobCode::TestRogerBeep, JobFailure::CommandFailed, "TESTRB-Command failed", true},
      {JobCode::PttAuto, JobFailure::None, "PTT is now in automatic mode", true},
      {JobCode::PttOff, JobFailure::CommandFailed, "PTTOFF-Command failed", true},
      {JobCode::Reset, JobFailure::PortOpen,
       "Error opening COM2 (/dev/ttyUSB1): in use by another program!", true},
  };
  for (const Case& c : cases) {
    JobOutcome outcome;
    outcome.code = c.code;
    outcome.failure = c.failure;
    outcome.failedAddress = 0x1D;
    std::strcpy(outcome.versionReply, "VERSION 9.9.9");
    std::strcpy(outcome.portName, "COM2");
    std::strcpy(outcome.devicePath, "/dev/ttyUSB1");
    outcome.openFailure.cause = OpenFailureCause::InUse;
    char text[OutcomeTextCapacity];
    EXPECT_EQ(describeOutcome(outcome, text), c.shown) << c.text;
    EXPECT_STREQ(text, c.text);
  }
}

// The StatusLine shows the reply as it came; the command line's words show its control bytes as
// \xNN, the longest reply whole.
TEST(OutcomeText, TheRefusedReplyIsEscapedForATerminalOnly) {
  JobOutcome outcome;
  outcome.code = JobCode::Receive;
  outcome.failure = JobFailure::UnsupportedVersion;
  std::strcpy(outcome.versionReply, "VERSI\x1B[2J");
  char text[OutcomeTextCapacity];
  EXPECT_TRUE(describeOutcome(outcome, text));
  EXPECT_STREQ(text,
               "AVR returns 'VERSI\x1B[2J': This Repeater-Version is not supported in the moment");
  EXPECT_TRUE(describeOutcome(outcome, text, BoardText::Escaped));
  EXPECT_STREQ(text,
               "AVR returns 'VERSI\\x1B[2J': This Repeater-Version is not supported in the moment");

  std::strcpy(outcome.versionReply, "VERSI\a\a\a\a\a\a\a\a\a\a\a\a\a\a");  // 19 characters
  describeOutcome(outcome, text, BoardText::Escaped);
  std::string bells;
  for (int i = 0; i < 14; ++i) bells += "\\x07";
  EXPECT_EQ(std::string(text), "AVR returns 'VERSI" + bells +
                                   "': This Repeater-Version is not supported in the moment");
}

}  // namespace
