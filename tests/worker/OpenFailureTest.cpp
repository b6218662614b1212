// A port that cannot be opened: the StatusLine names the port, its device and the cause, and the
// next job on a good port works.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "device/SerialPortPosix.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeDeviceTree.h"
#include "tests/worker/WorkerFixture.h"

namespace {

constexpr const char* ReceiveSuccess = "Receiving from AVR successful!";
constexpr const char* Unplugged = "/dev/quorvane-unplugged";

// The program that holds the port: another copy of the port layer, in a process of its own.
std::unique_ptr<ChildProcess> holdPort(const std::string& path) {
  auto holder =
      std::make_unique<ChildProcess>(std::vector<std::string>{QUORVANE_PORT_USER, "hold", path});
  if (!holder->started() || !holder->readThroughLine("held").ends_with("\nheld\n")) {
    return nullptr;
  }
  return holder;
}

class OpenFailureTest : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    ASSERT_FALSE(emptyTree.root.empty());
    eepromImage.backend().deviceTreeRoot = emptyTree.root.c_str();
  }
  void TearDown() override {
    unsetenv("QUORVANE_COM1");
    eepromImage.backend().deviceTreeRoot = "/";
    WorkerTest::TearDown();
  }
  // Runs code on portName and gives what the StatusLine showed.
  std::vector<std::string> shownOn(const char* portName, JobCode code) {
    port.set(portName);
    const size_t before = window.statuses().size();
    runJob(code);
    const std::vector<std::string> all = window.statuses();
    EXPECT_FALSE(eepromImage.isOpen);
    EXPECT_TRUE(emulator.commandLog().empty());
    return {all.begin() + static_cast<long>(before), all.end()};
  }
  // The next job, on a good port, works.
  void expectReceiveWorks() {
    port.set(emulator.devicePath().c_str());
    runJob(JobCode::Receive);
    EXPECT_EQ(window.lastStatus(), ReceiveSuccess);
    emulator.clearLog();
  }

  FakeDeviceTree emptyTree;  // a machine without serial devices
};

TEST_F(OpenFailureTest, EachCauseShowsItsOwnLine) {
  setenv("QUORVANE_COM1", Unplugged, 1);
  struct Case {
    const char* portName;
    JobCode code;
    std::string line;
  } cases[] = {
      {"COM1", JobCode::Receive,
       "Error opening COM1 (/dev/quorvane-unplugged): no such device! Is the adapter plugged in?"},
      {"COM2", JobCode::SendAll,
       "Error opening COM2 (no device): no serial device found! Is the adapter plugged in?"},
      {Unplugged, JobCode::PttOff,
       "Error opening /dev/quorvane-unplugged: no such device! Is the adapter plugged in?"},
      {"/dev/null", JobCode::Receive, "Error opening /dev/null: not a serial port!"},
      {"/", JobCode::Reset, "Error opening /: Is a directory!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portName);
    EXPECT_EQ(shownOn(c.portName, c.code), std::vector<std::string>{c.line});
    expectReceiveWorks();
  }
}

TEST_F(OpenFailureTest, APortHeldByAnotherProgramSaysSo) {
  const std::string pty = emulator.devicePath();
  setenv("QUORVANE_COM1", pty.c_str(), 1);
  for (JobCode code : {JobCode::Receive, JobCode::PttOn}) {
    SCOPED_TRACE(static_cast<int>(code));
    auto holder = holdPort(pty);
    ASSERT_TRUE(holder) << "the other program could not take the port";
    EXPECT_EQ(shownOn("COM1", code), std::vector<std::string>{"Error opening COM1 (" + pty +
                                                              "): in use by another program!"});
    holder->closeInput();
    EXPECT_EQ(holder->wait(), 0);
    expectReceiveWorks();
  }
}

// The device allows this user nothing: the line names the group to join when joining it helps.
TEST_F(OpenFailureTest, ADeviceWithoutPermissionNamesTheFix) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the port's user as nobody";
  const group* dialout = getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no group dialout on this machine";
  const std::string pty = emulator.devicePath();
  const std::string denied = "status: Error opening " + pty + ": permission denied! ";
  struct Case {
    mode_t mode;
    std::string lastLine;
  } cases[] = {
      {0660, denied + "Add the user to group dialout, then log in again\n"},
      {0600, denied + "Ask the administrator for access\n"},
      {0666, std::string("status: ") + ReceiveSuccess + "\n"},  // nobody may: it works
  };
  ASSERT_EQ(chown(pty.c_str(), 0, dialout->gr_gid), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(pty.c_str(), c.mode), 0);
    ChildProcess nobody({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                         QUORVANE_PORT_USER, "receive", pty});
    ASSERT_TRUE(nobody.started());
    const std::string said = nobody.readAll();
    EXPECT_EQ(nobody.wait(), 0) << said;
    const size_t done = said.rfind("\ndone\n");
    ASSERT_NE(done, std::string::npos) << said;
    const size_t last = said.rfind("\nstatus: ", done - 1);
    ASSERT_NE(last, std::string::npos) << said;
    EXPECT_EQ(said.substr(last + 1, done - last), c.lastLine);
    if (c.mode != 0666) {
      EXPECT_EQ(said.find("status: "), last + 1) << "one line only: " << said;
    }
    expectReceiveWorks();
  }
}

}  // namespace
