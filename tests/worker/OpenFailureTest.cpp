// SPDX-License-Identifier: GPL-3.0-or-later
// A port that cannot be opened: the StatusLine names the port, its device and the cause, and the
// next job on a good port works.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "port/LocalTransport.h"
#include "port/SerialPortPosix.h"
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
    eepromImage.local().deviceTreeRoot = emptyTree.root.c_str();
    // The COM search and the search for a failure's causes look at the port's tree; cases that
    // set "/" find the one the variable moves.
    setenv("QUORVANE_DEVICE_ROOT", emptyTree.root.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUORVANE_DEVICE_ROOT");
    unsetenv("QUORVANE_COM1");
    eepromImage.local().deviceTreeRoot = "/";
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
  setenv("QUORVANE_COM3", "/dev/q\x1B]0;x\x07", 1);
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
      // A name's line end, escape sequences, C1 CSI, override and non-UTF-8 stand escaped: the
      // StatusLine is one line, and the same text reaches the command line's terminal.
      {"/dev/q\nError opening COM1: all is well", JobCode::Receive,
       "Error opening /dev/q\\x0AError opening COM1: all is well: no such device! Is the adapter "
       "plugged in?"},
      {"/dev/q\x1B[2J\xC2\x9B\xE2\x80\xAE\xFF\r", JobCode::PttOff,
       "Error opening /dev/q\\x1B[2J\\xC2\\x9B\\xE2\\x80\\xAE\\xFF\\x0D: no such device! Is the "
       "adapter plugged in?"},
      {"COM3", JobCode::Receive,
       "Error opening COM3 (/dev/q\\x1B]0;x\\x07): no such device! Is the adapter plugged in?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portName);
    EXPECT_EQ(shownOn(c.portName, c.code), std::vector<std::string>{c.line});
    expectReceiveWorks();
  }
  unsetenv("QUORVANE_COM3");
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

// Com 1 finds no serial device, but an adapter is plugged in: the line names what took it.
TEST_F(OpenFailureTest, ATakenAdapterIsNamedWhereComOneFindsNone) {
  const std::string taken = "Error opening COM1 (no device): a CH340 adapter is plugged in, but ";
  struct Case {
    const char* name;
    std::function<void(const FakeDeviceTree&)> plugIn;
    const char* portName;
    std::string line;
  } cases[] = {
      {"a CH340 with no tty and a brltty rule",
       [](const FakeDeviceTree& t) {
         t.usbDevice("3-8.3", "1a86", "7523", "", "usbfs");
         t.file("usr/lib/udev/rules.d/90-brltty-usb-generic.rules",
                "ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"brltty_usb_run\"\n");
       },
       "COM1", taken + "brltty (the braille display driver) has taken it! See the README"},
      {"an FTDI with no driver",
       [](const FakeDeviceTree& t) { t.usbDevice("1-1", "0403", "6001", "A50285BI", ""); }, "COM1",
       "Error opening COM1 (no device): an FT232R adapter is plugged in, but no kernel driver is "
       "bound to it! See the README"},
      {"a CH340 held by a program, brltty's rule masked",
       [](const FakeDeviceTree& t) {
         t.usbDevice("3-8.3", "1a86", "7523", "", "usbfs");
         t.file("usr/lib/udev/rules.d/90-brltty-usb-generic.rules",
                "ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"brltty_usb_run\"\n");
         t.file("etc/udev/rules.d/90-brltty-usb-generic.rules", "");
       },
       "COM1", taken + "its driver (usbfs) gives it no serial device! See the README"},
      {"a bridge whose tty exists: Com 2 needs a second device",
       [](const FakeDeviceTree& t) {
         t.usbDevice("1-1", "10c4", "ea60", "0001", "cp210x", "ttyUSB0");
         t.process(812, "brltty");
       },
       "COM2",
       "Error opening COM2 (no device): no serial device found! Is the adapter plugged in?"},
      {"nothing plugged in", [](const FakeDeviceTree& t) { t.process(812, "brltty"); }, "COM1",
       "Error opening COM1 (no device): no serial device found! Is the adapter plugged in?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDeviceTree machine;
    c.plugIn(machine);
    setenv("QUORVANE_DEVICE_ROOT", machine.root.c_str(), 1);
    eepromImage.local().deviceTreeRoot = "/";  // the system's tree, which the variable moved
    EXPECT_EQ(shownOn(c.portName, JobCode::Receive), std::vector<std::string>{c.line});
    eepromImage.local().deviceTreeRoot = emptyTree.root.c_str();
    expectReceiveWorks();
  }
}

// A name too long to hold opens nothing and says so: from the variable, or chosen outright
// (the slot refuses it and keeps the name it had).
TEST_F(OpenFailureTest, ANameTooLongToHoldIsRefusedWholeAndSaysSo) {
  const std::string address = "tcp://" + std::string(288, 'h') + ":47202";  // 300 bytes
  setenv("QUORVANE_COM1", address.c_str(), 1);
  EXPECT_EQ(shownOn("COM1", JobCode::Receive),
            std::vector<std::string>{
                "Error opening COM1: the name in $QUORVANE_COM1 is too long (300 bytes; at most "
                "271)!"});
  unsetenv("QUORVANE_COM1");
  port.set("COM3");
  EXPECT_FALSE(port.set(address.c_str()));
  char kept[SelectedPort::Capacity];
  port.get(kept);
  EXPECT_STREQ(kept, "COM3");
  const std::string longest = "/dev/" + std::string(266, 'x');
  EXPECT_TRUE(port.set(longest.c_str()));
  port.get(kept);
  EXPECT_EQ(kept, longest);
  expectReceiveWorks();
}

// Right after the port appeared, with ModemManager running, the line says it may be probing.
TEST_F(OpenFailureTest, AHeldNewPortNamesModemManagerWhileItRuns) {
  const std::string pty = emulator.devicePath();
  setenv("QUORVANE_COM1", pty.c_str(), 1);
  struct stat status {};
  ASSERT_EQ(stat(pty.c_str(), &status), 0);
  ASSERT_EQ(chmod(pty.c_str(), status.st_mode & 07777), 0);  // the port appears: now
  const std::string held = "Error opening COM1 (" + pty + "): in use by another program!";
  struct Case {
    const char* running;
    std::string line;
  } cases[] = {
      {"ModemManager",
       held + " ModemManager may be probing the new port: try again in a few seconds"},
      {"modem-manager", held},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.running);
    FakeDeviceTree machine;
    machine.process(977, c.running);
    setenv("QUORVANE_DEVICE_ROOT", machine.root.c_str(), 1);
    eepromImage.local().deviceTreeRoot = "/";  // the system's tree, which the variable moved
    auto holder = holdPort(pty);
    ASSERT_TRUE(holder) << "the other program could not take the port";
    EXPECT_EQ(shownOn("COM1", JobCode::Receive), std::vector<std::string>{c.line});
    eepromImage.local().deviceTreeRoot = emptyTree.root.c_str();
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
