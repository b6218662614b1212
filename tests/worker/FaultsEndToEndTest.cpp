// SPDX-License-Identifier: GPL-3.0-or-later
// Line faults through the worker against the emulated controller: a pulled cable, a silent
// controller, noise and overlong replies, a port gone between jobs. Each fault must end its job
// with the right StatusLine text, leave image and flags as they must be, close the port after a
// transfer, and let the next job work once the controller is back.
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "form/FormValues.h"
#include "tests/worker/WorkerFixture.h"

namespace {

using namespace std::string_literals;

constexpr const char* ReceiveSuccess = "Receiving from AVR successful!";
constexpr const char* SendSuccess = "Sending to AVR successful!";
constexpr const char* ResetDone = "Reset executed";
constexpr uint8_t Untouched = 0x55;
// Edit fields of bytes 9 and 41, both one byte wide.
constexpr int32_t Byte9Field = 1004;
constexpr int32_t Byte41Field = 1028;

class FaultTest : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    if (HasFatalFailure()) return;
    // The observer can only be set while the emulator is not serving; stop() keeps the line.
    emulator.stop();
    emulator.setTrafficObserver([this](const std::string& command, const std::string&, bool) {
      std::lock_guard lock(armMutex);
      if (command == "VERSION" && armed) {
        emulator.setFaults(*armed);
        armed.reset();
      }
    });
    ASSERT_TRUE(emulator.start());
  }

  // The faults take effect once the next version query has been answered, so the job gets past
  // its version check and meets them in its transfer or command.
  void faultsAfterVersion(const EmulatorFaults& faults) {
    std::lock_guard lock(armMutex);
    armed = faults;
  }

  // A block unlike the controller's with every flag raised: what a failed Receive must keep.
  static void fillImage() {
    std::memset(eepromImage.bytes, Untouched, sizeof eepromImage.bytes);
    std::memset(eepromImage.changed, 1, sizeof eepromImage.changed);
  }
  void expectImageUntouched() const {
    EXPECT_EQ(imageBytes(), std::vector<uint8_t>(ImageSize, Untouched));
    EXPECT_EQ(imageFlags(), std::vector<uint8_t>(ImageSize, 1));
  }

  // The image and form as after a Receive, then bytes 9 and 41 edited to 77 and 88.
  void editBytes9And41() {
    const std::vector<uint8_t> block = controllerBlock();
    ASSERT_NE(block[9], 77);
    ASSERT_NE(block[41], 88);
    std::memcpy(eepromImage.bytes, block.data(), ImageSize);
    std::memset(eepromImage.changed, 0, sizeof eepromImage.changed);
    imageToFormValues(eepromImage.block, window.form);
    window.form.texts[Byte9Field] = "77";
    window.form.texts[Byte41Field] = "88";
  }

  // The controller plugged in again, on a fresh pseudo-terminal, and that port selected.
  void plugInAgain() {
    emulator.setFaults({});
    ASSERT_TRUE(emulator.start());
    port.set(emulator.devicePath().c_str());
  }

  // Runs code; once `answered` commands were answered and the next one has arrived unanswered,
  // pulls the cable while the worker waits for that reply.
  void runJobPullingCable(JobCode code, int32_t answered) {
    emulator.clearLog();
    EmulatorFaults faults;
    faults.silentAfter = answered;
    emulator.setFaults(faults);
    const uint32_t target = worker.finishedCodes() + 1;
    worker.submit(code);
    ASSERT_TRUE(eventually([&] {
      return emulator.commandLog().size() > static_cast<size_t>(answered);
    })) << "the unanswered command never came";
    emulator.pullCable();
    ASSERT_TRUE(eventually([&] {
      return worker.finishedCodes() >= target && worker.pendingCode() == JobCode::None;
    })) << "job "
        << static_cast<int>(code) << " hung after the cable was pulled";
  }

  // A Receive from the controller as it is now takes the whole block in.
  void expectReceiveWorks() {
    fillImage();
    runJob(JobCode::Receive);
    EXPECT_EQ(window.lastStatus(), ReceiveSuccess);
    EXPECT_EQ(imageBytes(), controllerBlock());
    EXPECT_EQ(imageFlags(), std::vector<uint8_t>(ImageSize, 0));
    EXPECT_FALSE(eepromImage.isOpen);
  }

  std::mutex armMutex;
  std::optional<EmulatorFaults> armed;
};

// --- the cable pulled during a transfer ---

struct ReceiveCut {
  int32_t answered;  // the version reply and answered - 1 byte reads
  const char* message;
};

TEST_F(FaultTest, CablePulledDuringReceiveKeepsImageAndRecoversOnNewPort) {
  const ReceiveCut cases[] = {
      {1, "Receiving from AVR failed at Byte 0x0!"},
      {27, "Receiving from AVR failed at Byte 0x1A!"},
      {52, "Receiving from AVR failed at Byte 0x33!"},
  };
  for (const ReceiveCut& c : cases) {
    SCOPED_TRACE(c.message);
    fillImage();
    const int formCopies = window.imageToFormCalls;
    const size_t shown = window.statuses().size();
    runJobPullingCable(JobCode::Receive, c.answered);
    EXPECT_EQ(window.lastStatus(), c.message);
    const std::vector<std::string> statuses = window.statuses();
    EXPECT_FALSE(contains({statuses.begin() + shown, statuses.end()}, ReceiveSuccess));
    expectImageUntouched();
    EXPECT_EQ(window.imageToFormCalls, formCopies);
    EXPECT_FALSE(eepromImage.isOpen);

    plugInAgain();
    expectReceiveWorks();
  }
}

struct SendCut {
  const char* name;
  JobCode code;
  int32_t answered;  // the version reply and answered - 1 writes
  const char* message;
  uint8_t flag9;  // Send (All) lowers no flag, so even a byte it wrote stays raised
  uint8_t flag41;
  std::vector<std::string> followUpWrites;  // what the next Send (Update) must write
};

// Where the cable is pulled: after how many commands answered, and what each cut leaves.
const SendCut sendCuts[] = {
    {"all, before the first write",
     JobCode::SendAll,
     1,
     "Sending to AVR failed at Byte 0x0!",
     1,
     1,
     {"!09=4D", "!29=58"}},
    {"all, after byte 9",
     JobCode::SendAll,
     21,
     "Sending to AVR failed at Byte 0x14!",
     1,
     1,
     {"!09=4D", "!29=58"}},
    {"update, before byte 9",
     JobCode::SendChanged,
     1,
     "Sending to AVR failed at Byte 0x9!",
     1,
     1,
     {"!09=4D", "!29=58"}},
    {"update, after byte 9",
     JobCode::SendChanged,
     2,
     "Sending to AVR failed at Byte 0x29!",
     0,
     1,
     {"!29=58"}},
};

TEST_F(FaultTest, CablePulledDuringSendKeepsUnconfirmedFlagsAndQueuesNoReset) {
  for (const SendCut& c : sendCuts) {
    SCOPED_TRACE(c.name);
    emulator.setEeprom(EmulatorConfig::realisticEeprom());
    editBytes9And41();
    const uint32_t codesBefore = worker.finishedCodes();
    runJobPullingCable(c.code, c.answered);
    EXPECT_EQ(window.lastStatus(), c.message);
    EXPECT_FALSE(eepromImage.isOpen);
    EXPECT_GT(window.formToImageCalls, 0);
    const std::vector<uint8_t> flags = imageFlags();
    EXPECT_EQ(flags[9], c.flag9);
    EXPECT_EQ(flags[41], c.flag41);
    for (int32_t address = 0; address < ImageSize; ++address) {
      if (address != 9 && address != 41) {
        EXPECT_EQ(flags[address], 0) << address;
      }
    }

    // Back on a new port, an update sends what is still missing, then resets.
    plugInAgain();
    emulator.clearLog();
    runJob(JobCode::SendChanged, 2);
    EXPECT_EQ(writesIn(emulator.commandLog()), c.followUpWrites);
    EXPECT_EQ(controllerBlock(), imageBytes());
    EXPECT_EQ(controllerBlock()[9], 77);
    EXPECT_EQ(controllerBlock()[41], 88);
    EXPECT_EQ(imageFlags(), std::vector<uint8_t>(ImageSize, 0));
    EXPECT_EQ(window.lastStatus(), ResetDone);
    // The failed send, the update and its reset: a reset queued by the failure would be a fourth.
    EXPECT_EQ(worker.finishedCodes(), codesBefore + 3);
  }
}

// --- a controller that falls silent ---

struct SilentCase {
  const char* name;
  JobCode code;
  int32_t answered;
  const char* message;  // nullptr: the job shows nothing
  const char* recovered;
};

void PrintTo(const SilentCase& c, std::ostream* out) {
  *out << c.name;
}

const SilentCase silentCases[] = {
    {"ReceiveBeforeVersion", JobCode::Receive, 0, VersionError, ReceiveSuccess},
    {"ReceiveBeforeByte0", JobCode::Receive, 1, "Receiving from AVR failed at Byte 0x0!",
     ReceiveSuccess},
    {"ReceiveBeforeByte1D", JobCode::Receive, 30, "Receiving from AVR failed at Byte 0x1D!",
     ReceiveSuccess},
    {"PttOffBeforeVersion", JobCode::PttOff, 0, nullptr, "PTT is now OFF"},
};

class SilentTest : public FaultTest, public ::testing::WithParamInterface<SilentCase> {};

// Each case costs one read time-out: the job stops at its first missing reply.
TEST_P(SilentTest, EndsTheJobAfterOneTimeOutAndTheNextJobWorks) {
  const SilentCase& c = GetParam();
  const bool transfer = c.code == JobCode::Receive;
  fillImage();
  EmulatorFaults faults;
  faults.silentAfter = c.answered;
  runJobWithFaults(c.code, faults);
  if (c.message != nullptr) {
    EXPECT_EQ(window.lastStatus(), c.message);
  } else {
    EXPECT_TRUE(window.statuses().empty());
  }
  EXPECT_EQ(emulator.commandLog().size(), static_cast<size_t>(c.answered) + 1);
  expectImageUntouched();
  EXPECT_EQ(eepromImage.isOpen, !transfer);
  EXPECT_EQ(worker.pttState(), PttState::Unset);

  runJob(c.code);
  EXPECT_EQ(window.lastStatus(), c.recovered);
  EXPECT_EQ(worker.pttState(), transfer ? PttState::Unset : PttState::Off);
}

INSTANTIATE_TEST_SUITE_P(SilentController, SilentTest, ::testing::ValuesIn(silentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- noise on the line ---

struct NoiseCase {
  const char* name;
  JobCode code;
  std::string noise;
  bool afterVersion;  // only the replies after the version reply carry it
  const char* message;
};

TEST_F(FaultTest, NoiseBeforeRepliesFailsTheTransferAndTheNextJobWorks) {
  const NoiseCase cases[] = {
      {"stray bytes before every reply", JobCode::Receive, "\xFF\x00#"s, false, VersionError},
      {"a stray line before every reply", JobCode::Receive, "\xFF\x00#\r\n"s, false, VersionError},
      {"a stray line before byte replies", JobCode::Receive, "\xFF\x00#\r\n"s, true,
       "Receiving from AVR failed at Byte 0x0!"},
      {"one stray byte before byte replies", JobCode::Receive, "\xFF"s, true,
       "Receiving from AVR failed at Byte 0x0!"},
      {"stray bytes before write replies", JobCode::SendAll, "\xFF\x00#"s, true,
       "Sending to AVR failed at Byte 0x0!"},
      {"a stray line before write replies", JobCode::SendAll, "\xFF\x00#\r\n"s, true,
       "Sending to AVR failed at Byte 0x0!"},
  };
  for (const NoiseCase& c : cases) {
    SCOPED_TRACE(c.name);
    fillImage();
    const uint32_t codesBefore = worker.finishedCodes();
    EmulatorFaults faults;
    faults.noise = c.noise;
    if (c.afterVersion) {
      faultsAfterVersion(faults);
      runJob(c.code);
    } else {
      runJobWithFaults(c.code, faults);
    }
    emulator.setFaults({});
    EXPECT_EQ(window.lastStatus(), c.message);
    EXPECT_FALSE(eepromImage.isOpen);
    EXPECT_EQ(worker.finishedCodes(), codesBefore + 1) << "a reset followed the failure";
    if (c.code == JobCode::Receive) expectImageUntouched();

    expectReceiveWorks();
  }
}

struct TrailingJob {
  JobCode code;
  uint32_t codes;
  const char* message;
};

TEST_F(FaultTest, TrailingNoiseIsDroppedByTheNextFlush) {
  const std::string noises[] = {"\xFF\x00#"s, "\xFF\x00#\r\n"s, "\r"s};
  const TrailingJob jobs[] = {
      {JobCode::Receive, 1, ReceiveSuccess},    {JobCode::SendAll, 2, ResetDone},
      {JobCode::SendChanged, 2, ResetDone},     {JobCode::PttOff, 1, "PTT is now OFF"},
      {JobCode::TestCw, 1, "CW-Test executed"},
  };
  for (const std::string& noise : noises) {
    EmulatorFaults faults;
    faults.trailingNoise = noise;
    emulator.setFaults(faults);
    for (const TrailingJob& job : jobs) {
      SCOPED_TRACE(testing::Message()
                   << "noise size " << noise.size() << ", job " << static_cast<int>(job.code));
      emulator.setEeprom(EmulatorConfig::realisticEeprom());
      editBytes9And41();
      runJob(job.code, job.codes);
      EXPECT_EQ(window.lastStatus(), job.message);
      if (job.code == JobCode::Receive) {
        EXPECT_EQ(imageBytes(), controllerBlock());
      }
      if (job.codes == 2) {
        EXPECT_TRUE(contains(window.statuses(), SendSuccess));
        EXPECT_EQ(controllerBlock(), imageBytes());
      }
    }
  }
}

// --- replies longer than any reply buffer ---

TEST_F(FaultTest, OverlongVersionReplyIsCutAndRefused) {
  const std::string shown =
      "AVR returns 'VERSION 2.3.1XXXXXX': This Repeater-Version is not supported in the moment";
  const JobCode codes[] = {JobCode::Receive, JobCode::PttOff};
  for (JobCode code : codes) {
    SCOPED_TRACE(static_cast<int>(code));
    const bool transfer = code == JobCode::Receive;
    fillImage();
    EmulatorFaults faults;
    faults.overlongReplies = true;
    runJobWithFaults(code, faults);
    EXPECT_EQ(window.lastStatus(), shown);
    // Cut to the buffer: 19 characters and the terminating NUL.
    EXPECT_STREQ(worker.lastVersionReply(), "VERSION 2.3.1XXXXXX");
    EXPECT_EQ(eepromImage.isOpen, !transfer);
    expectImageUntouched();
    EXPECT_TRUE(window.titles.empty());
    eepromImage.close();
  }
  expectReceiveWorks();
}

TEST_F(FaultTest, OverlongRepliesAfterTheVersionKeepTheLinkInStep) {
  EmulatorFaults faults;
  faults.overlongReplies = true;
  fillImage();
  faultsAfterVersion(faults);
  runJob(JobCode::Receive);
  // Each reply was cut behind its value and the rest dropped: every byte read is right.
  EXPECT_EQ(window.lastStatus(), ReceiveSuccess);
  EXPECT_EQ(imageBytes(), controllerBlock());
  EXPECT_EQ(emulator.commandLog().size(), 1u + ImageSize);

  emulator.setFaults({});
  faultsAfterVersion(faults);
  runJob(JobCode::PttOff);
  EXPECT_EQ(window.lastStatus(), "PTT is now OFF");
  EXPECT_EQ(worker.pttState(), PttState::Off);
  emulator.setFaults({});
  eepromImage.close();
  expectReceiveWorks();
}

// --- a port that is gone between jobs ---

// The controller's device name, as a symbolic link that goes away with the cable (like a USB
// adapter's name), so that no other pseudo-terminal can take the freed name meanwhile.
class PortGoneTest : public FaultTest {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    if (HasFatalFailure()) return;
    char pattern[] = "/tmp/quorvane-port-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    link = directory + "/ttyAVR";
    ASSERT_EQ(symlink(emulator.devicePath().c_str(), link.c_str()), 0);
    port.set(link.c_str());
  }
  void TearDown() override {
    FaultTest::TearDown();
    ::unlink(link.c_str());
    ::rmdir(directory.c_str());
  }
  void pullCableAndName() {
    emulator.pullCable();
    ASSERT_EQ(::unlink(link.c_str()), 0);
  }

  std::string directory;
  std::string link;
};

struct GoneCase {
  JobCode code;
  const char* recovered;
};

// The StatusLine no longer keeps the last job's success once the adapter is gone.
TEST_F(PortGoneTest, OpenFailureIsShownThenTheControllerOnANewPortWorks) {
  const GoneCase cases[] = {
      {JobCode::Receive, ReceiveSuccess},
      {JobCode::SendChanged, SendSuccess},
      {JobCode::PttOff, "PTT is now OFF"},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    runJob(JobCode::Receive);  // leaves the port closed
    ASSERT_EQ(window.lastStatus(), ReceiveSuccess);
    pullCableAndName();
    fillImage();
    emulator.clearLog();
    const size_t shown = window.statuses().size();
    runJob(c.code);
    EXPECT_EQ(window.statuses().size(), shown + 1);
    EXPECT_EQ(window.lastStatus(),
              "Error opening " + link + ": no such device! Is the adapter plugged in?");
    EXPECT_FALSE(eepromImage.isOpen);
    EXPECT_EQ(window.formToImageCalls, 0);
    expectImageUntouched();
    EXPECT_TRUE(emulator.commandLog().empty());

    // The controller back under its name, on a new pseudo-terminal.
    emulator.setFaults({});
    ASSERT_TRUE(emulator.start());
    ASSERT_EQ(symlink(emulator.devicePath().c_str(), link.c_str()), 0);
    if (c.code == JobCode::SendChanged) {
      editBytes9And41();
      runJob(c.code, 2);
      EXPECT_TRUE(contains(window.statuses(), c.recovered));
      EXPECT_EQ(window.lastStatus(), ResetDone);
      EXPECT_EQ(controllerBlock(), imageBytes());
      window.formToImageCalls = 0;
    } else {
      runJob(c.code);
      EXPECT_EQ(window.lastStatus(), c.recovered);
    }
    eepromImage.close();
  }
}

// A command job keeps its port open, so the dead port stays in use until a transfer closes it.
TEST_F(PortGoneTest, DeadPortLeftOpenByACommandJobIsDroppedByTheNextTransfer) {
  runJob(JobCode::PttOff);
  ASSERT_EQ(window.lastStatus(), "PTT is now OFF");
  ASSERT_TRUE(eepromImage.isOpen);
  pullCableAndName();

  size_t shown = window.statuses().size();
  runJob(JobCode::PttOn);
  EXPECT_EQ(window.statuses().size(), shown);
  EXPECT_TRUE(eepromImage.isOpen);
  EXPECT_EQ(worker.pttState(), PttState::Off);
  EXPECT_STREQ(worker.lastVersionReply(), "");

  plugInAgain();
  emulator.clearLog();
  runJob(JobCode::PttOn);
  EXPECT_EQ(window.statuses().size(), shown);
  EXPECT_TRUE(emulator.commandLog().empty());

  fillImage();
  runJob(JobCode::Receive);
  EXPECT_EQ(window.lastStatus(), VersionError);
  EXPECT_FALSE(eepromImage.isOpen);
  expectImageUntouched();
  EXPECT_TRUE(emulator.commandLog().empty());

  runJob(JobCode::PttOn);
  EXPECT_EQ(window.lastStatus(), "PTT is now ON");
  EXPECT_EQ(emulator.commandLog(), (std::vector<std::string>{"VERSION", "PTTON"}));
  EXPECT_EQ(worker.pttState(), PttState::NotOff);
}

}  // namespace
