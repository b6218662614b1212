// SPDX-License-Identifier: GPL-3.0-or-later
// Receive, Send (All) and Send (Update): what reaches the image, the form, the controller and the
// StatusLine, on success and on a failed byte.
#include <mutex>

#include "form/FormValues.h"
#include "image/ImageLock.h"
#include "tests/worker/WorkerFixture.h"

namespace {

constexpr const char* ReceiveSuccess = "Receiving from AVR successful!";
constexpr const char* SendSuccess = "Sending to AVR successful!";
// Control 1004 shows byte 9, one byte wide.
constexpr int32_t Byte9Field = 1004;

class TransferTest : public WorkerTest {
 protected:
  // An image that is not the controller's, with every flag raised.
  static void fillImage(uint8_t value) {
    std::memset(eepromImage.bytes, value, sizeof eepromImage.bytes);
    std::memset(eepromImage.changed, 1, sizeof eepromImage.changed);
  }
  // The image and the form as after a Receive, then byte 9 edited in the form to 77.
  void editByte9() {
    emulator.setEeprom(EmulatorConfig::realisticEeprom());
    const std::vector<uint8_t> block = controllerBlock();
    ASSERT_NE(block[9], 77);
    std::memcpy(eepromImage.bytes, block.data(), ImageSize);
    std::memset(eepromImage.changed, 0, sizeof eepromImage.changed);
    imageToFormValues(eepromImage.block, window.form);
    window.form.texts[Byte9Field] = "77";
  }
};

TEST_F(TransferTest, ReceiveTakesTheControllerBlockIntoImageAndForm) {
  fillImage(0x55);
  runJob(JobCode::Receive);
  EXPECT_EQ(imageBytes(), controllerBlock());
  EXPECT_EQ(imageFlags(), std::vector<uint8_t>(ImageSize, 0));
  EXPECT_EQ(window.imageToFormCalls, 1);
  EXPECT_EQ(window.form.texts[Byte9Field], std::to_string(controllerBlock()[9]));
  // The last progress text, the version reply shown by the form copy, then the outcome.
  const auto statuses = window.statuses();
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(statuses.end() - 3, statuses.end()),
            (std::vector<std::string>{"Connection established:  Reading Byte 0x33!",
                                      "VERSION 2.3.1", ReceiveSuccess}));
  EXPECT_EQ(window.lastTitle(), "Quorvane VERSION 2.3.1");
  const auto log = emulator.commandLog();
  ASSERT_EQ(log.size(), 1u + ImageSize);
  EXPECT_EQ(log.front(), "VERSION");
  EXPECT_EQ(log.back(), "?33");
  EXPECT_FALSE(eepromImage.isOpen);
}

struct ReceiveFault {
  const char* name;
  EmulatorFaults faults;
  const char* message;
};

TEST_F(TransferTest, FailedReceiveKeepsImageAndFormAndClosesPort) {
  EmulatorFaults first, middle, last, noDigits, silentMidway;
  first.errorAddresses = {0};
  middle.errorAddresses = {0x1A};
  last.errorAddresses = {51};
  noDigits.noHexDigits = true;
  silentMidway.silentAfter = 11;  // the version and bytes 0 to 9 answered
  const ReceiveFault cases[] = {
      {"error at first byte", first, "Receiving from AVR failed at Byte 0x0!"},
      {"error in the middle", middle, "Receiving from AVR failed at Byte 0x1A!"},
      {"error at last byte", last, "Receiving from AVR failed at Byte 0x33!"},
      {"no hex digits", noDigits, "Receiving from AVR failed at Byte 0x0!"},
      {"controller falls silent", silentMidway, "Receiving from AVR failed at Byte 0xA!"},
  };
  for (const ReceiveFault& c : cases) {
    SCOPED_TRACE(c.name);
    fillImage(0x55);
    const int formCopies = window.imageToFormCalls;
    runJobWithFaults(JobCode::Receive, c.faults);
    EXPECT_EQ(window.lastStatus(), c.message);
    EXPECT_FALSE(contains(window.statuses(), ReceiveSuccess));
    EXPECT_EQ(imageBytes(), std::vector<uint8_t>(ImageSize, 0x55));
    EXPECT_EQ(imageFlags(), std::vector<uint8_t>(ImageSize, 1));
    EXPECT_EQ(window.imageToFormCalls, formCopies);
    EXPECT_FALSE(eepromImage.isOpen);
  }
}

TEST_F(TransferTest, SendAllWritesTheFormThenResets) {
  editByte9();
  runJob(JobCode::SendAll, 2);
  EXPECT_EQ(window.formToImageCalls, 1);
  EXPECT_EQ(controllerBlock()[9], 77);
  EXPECT_EQ(controllerBlock(), imageBytes());
  const auto log = emulator.commandLog();
  EXPECT_EQ(writesIn(log).size(), static_cast<size_t>(ImageSize));
  // The reset job queries the version again, then resets.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
            (std::vector<std::string>{"VERSION", "RESET"}));
  const auto statuses = window.statuses();
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(statuses.end() - 2, statuses.end()),
            (std::vector<std::string>{SendSuccess, "Reset executed"}));
  // The reset is a command job: it leaves the port open.
  EXPECT_TRUE(eepromImage.isOpen);
}

TEST_F(TransferTest, SendChangedWritesOnlyTheEditedByte) {
  editByte9();
  runJob(JobCode::SendChanged, 2);
  EXPECT_EQ(writesIn(emulator.commandLog()), std::vector<std::string>{"!09=4D"});
  EXPECT_EQ(controllerBlock()[9], 77);
  EXPECT_EQ(imageFlags(), std::vector<uint8_t>(ImageSize, 0));
  EXPECT_EQ(window.lastStatus(), "Reset executed");
  EXPECT_TRUE(contains(window.statuses(), SendSuccess));
}

struct SendFault {
  const char* name;
  JobCode code;
  int32_t refusedAddress;
  const char* message;
};

TEST_F(TransferTest, FailedSendQueuesNoResetAndClosesPort) {
  const SendFault cases[] = {
      {"all, first byte", JobCode::SendAll, 0, "Sending to AVR failed at Byte 0x0!"},
      {"all, byte 16", JobCode::SendAll, 16, "Sending to AVR failed at Byte 0x10!"},
      {"all, last byte", JobCode::SendAll, 51, "Sending to AVR failed at Byte 0x33!"},
      {"update, edited byte", JobCode::SendChanged, 9, "Sending to AVR failed at Byte 0x9!"},
  };
  for (const SendFault& c : cases) {
    SCOPED_TRACE(c.name);
    editByte9();
    emulator.clearLog();
    EmulatorFaults faults;
    faults.errorAddresses = {c.refusedAddress};
    // runJob also waits for a reset that a faulty send would have queued.
    runJobWithFaults(c.code, faults);
    EXPECT_EQ(window.lastStatus(), c.message);
    EXPECT_FALSE(contains(emulator.commandLog(), "RESET"));
    EXPECT_FALSE(eepromImage.isOpen);
  }
  EXPECT_FALSE(contains(window.statuses(), SendSuccess));
  worker.stop();
  EXPECT_FALSE(contains(emulator.commandLog(), "RESET"));
  EXPECT_EQ(worker.finishedCodes(), 4u);
}

// A port left open by a command job stays in use until a transfer closes it.
TEST_F(WorkerTest, NewPortTakesEffectAfterTheNextTransferClosesTheOld) {
  ControllerEmulator second;
  ASSERT_TRUE(second.start());
  runJob(JobCode::PttOn);
  port.set(second.devicePath().c_str());
  emulator.clearLog();
  runJob(JobCode::Receive);
  EXPECT_EQ(window.lastStatus(), ReceiveSuccess);
  EXPECT_EQ(emulator.commandLog().size(), 1u + ImageSize);
  EXPECT_TRUE(second.commandLog().empty());
  EXPECT_FALSE(eepromImage.isOpen);
  emulator.clearLog();
  runJob(JobCode::Reset);
  EXPECT_EQ(window.lastStatus(), "Reset executed");
  EXPECT_TRUE(emulator.commandLog().empty());
  EXPECT_EQ(second.commandLog(), (std::vector<std::string>{"VERSION", "RESET"}));
  worker.stop();
  eepromImage.close();
}

// The window's file commands only try the image lock: it must be taken for the whole job.
TEST_F(WorkerTest, JobHoldsTheImageLockWhileItRuns) {
  {
    // Holding the recorder stops the worker at its first window update, inside the job.
    std::lock_guard pause(window.mutex);
    worker.submit(JobCode::Receive);
    waitForCommand("VERSION");
    const bool lockFree = imageLock.try_lock();
    if (lockFree) imageLock.unlock();
    EXPECT_FALSE(lockFree);
  }
  ASSERT_TRUE(eventually([&] { return worker.finishedCodes() == 1; }));
  ASSERT_TRUE(imageLock.try_lock());
  imageLock.unlock();
  EXPECT_EQ(window.lastStatus(), ReceiveSuccess);
}

}  // namespace
