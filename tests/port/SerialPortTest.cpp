// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/LocalTransport.h"
#include "port/LowLatency.h"
#include "port/PortOpenFailure.h"
#include "port/SerialPort.h"
#include "port/SerialPortPosix.h"
#include "tests/port/PtyController.h"
#include "tests/support/FakeDeviceTree.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const std::string Hyphens(38, '-');
// What a second opener meets: the exclusive flag refuses everyone but root, the lock refuses root.
int inUseError() {
  return geteuid() == 0 ? EWOULDBLOCK : EBUSY;
}

const std::string OpenReport = "Bautrate: 4800\nDatabits: 8\nParity: None\nStopbits: 1\n" +
                               Hyphens + "\nTimeout (ms): 500\n" + Hyphens + "\n";

class SerialPortTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.ready()); }
  // Opens the port on the pseudo-terminal and returns what open wrote.
  std::string openPort(SerialPort& port) {
    CaptureStdout();
    EXPECT_EQ(port.open(pty.path.c_str()), 0);
    return GetCapturedStdout();
  }
  PtyController pty;
};

TEST_F(SerialPortTest, OpenAppliesRaw4800And500MsAndReportsTheSettings) {
  SerialPort port;
  EXPECT_FALSE(port.isOpen);
  EXPECT_FALSE(port.hasTimedOut());
  EXPECT_EQ(openPort(port), OpenReport);
  EXPECT_TRUE(port.isOpen);
  EXPECT_EQ(port.local().backend().readTimeoutMs, 500);

  termios settings{};
  ASSERT_EQ(tcgetattr(pty.slave, &settings), 0);
  EXPECT_EQ(cfgetispeed(&settings), B4800);
  EXPECT_EQ(cfgetospeed(&settings), B4800);
  EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(settings.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  // Non-blocking descriptor: every wait is poll's, with a deadline.
  EXPECT_NE(fcntl(port.local().backend().portHandle, F_GETFL) & O_NONBLOCK, 0);
}

// A pseudo-terminal, like a driver without the request, refuses it: the line stays as it was and
// the open goes on (its report above is the usual one).
TEST_F(SerialPortTest, LowLatencyRequestThatTheDriverRefusesChangesNothing) {
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  errno = EINTR;
  EXPECT_FALSE(requestLowLatency(pty.slave));
  EXPECT_EQ(errno, EINTR);
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  EXPECT_FALSE(requestLowLatency(null));
  ::close(null);
}

// Every open that reaches the line settings asks the driver for low latency, once, on the device
// it opened and after raw 4800 is set; its answer changes nothing of the open. Opens that fail
// before, or find the port open, ask nothing.
struct LowLatencyCalls {
  static inline std::vector<int> fds;
  static inline std::vector<bool> rawAt4800;  // the line as each request found it
  static inline bool answer = false;
  static bool record(int fd) {
    fds.push_back(fd);
    termios settings{};
    rawAt4800.push_back(tcgetattr(fd, &settings) == 0 && cfgetospeed(&settings) == B4800 &&
                        (settings.c_lflag & ICANON) == 0);
    return answer;
  }
};

TEST_F(SerialPortTest, EachOpenAsksTheDriverForLowLatencyOnceOnItsDevice) {
  bool (*const kept)(int) = lowLatencyRequest;
  lowLatencyRequest = LowLatencyCalls::record;
  LowLatencyCalls::fds.clear();
  LowLatencyCalls::rawAt4800.clear();
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    LowLatencyCalls::answer = answer;
    SerialPort port;
    EXPECT_EQ(openPort(port), OpenReport);
    ASSERT_FALSE(LowLatencyCalls::fds.empty());
    EXPECT_EQ(LowLatencyCalls::fds.back(), port.local().backend().portHandle);
    EXPECT_TRUE(LowLatencyCalls::rawAt4800.back());
    EXPECT_EQ(port.openFailure.cause, OpenFailureCause::None);
    CaptureStdout();
    EXPECT_EQ(port.open(pty.path.c_str()), 0);  // open already: no second request
    GetCapturedStdout();
  }
  EXPECT_EQ(LowLatencyCalls::fds.size(), 2u);
  for (const char* failing : {"/dev/null", "/dev/quorvane-no-such-port"}) {
    SCOPED_TRACE(failing);
    SerialPort port;
    CaptureStdout();
    EXPECT_NE(port.open(failing), 0);
    GetCapturedStdout();
  }
  EXPECT_EQ(LowLatencyCalls::fds.size(), 2u);
  lowLatencyRequest = kept;
}

// The request itself, against drivers of every kind: it keeps what the driver has, adds only the
// flag, and leaves errno as it found it.
TEST(LowLatencyRequest, AddsTheFlagToWhatTheDriverHasAndNothingElse) {
  struct Driver {
    bool reads;        // TIOCGSERIAL succeeds
    bool low;          // the flag is set already
    bool takes;        // TIOCSSERIAL succeeds
    bool granted;      // what the request gives
    bool setExpected;  // TIOCSSERIAL is asked
  };
  const Driver drivers[] = {
      {false, false, true, false, false},  // a pseudo-terminal, another driver family
      {true, true, true, true, false},     // low already: nothing to set
      {true, false, true, true, true},     // FTDI, CH341, CP210x: sets it
      {true, false, false, false, true},   // refuses the setting
  };
  static Driver driver;
  static std::vector<serial_struct> sets;
  static int otherFlags = 0;
  for (const Driver& d : drivers) {
    driver = d;
    sets.clear();
    otherFlags = 0x1000 | 0x40;  // ASYNC_SKIP_TEST | ASYNC_SPD_HI as a driver may keep them
    SCOPED_TRACE(testing::Message() << d.reads << d.low << d.takes);
    int (*const kept)(int, unsigned long, serial_struct*) = serialIoctl;
    serialIoctl = [](int fd, unsigned long request, serial_struct* serial) {
      EXPECT_EQ(fd, 7);
      if (request == TIOCGSERIAL) {
        if (!driver.reads) {
          errno = ENOTTY;
          return -1;
        }
        serial->flags = otherFlags | (driver.low ? ASYNC_LOW_LATENCY : 0);
        serial->xmit_fifo_size = 64;
        serial->baud_base = 3000000;
        return 0;
      }
      EXPECT_EQ(request, static_cast<unsigned long>(TIOCSSERIAL));
      sets.push_back(*serial);
      if (driver.takes) return 0;
      errno = EPERM;
      return -1;
    };
    errno = EINTR;
    EXPECT_EQ(requestLowLatency(7), d.granted);
    EXPECT_EQ(errno, EINTR);
    serialIoctl = kept;
    ASSERT_EQ(sets.size(), d.setExpected ? 1u : 0u);
    if (d.setExpected) {
      EXPECT_EQ(sets[0].flags, otherFlags | ASYNC_LOW_LATENCY);
      EXPECT_EQ(sets[0].xmit_fifo_size, 64);
      EXPECT_EQ(sets[0].baud_base, 3000000);
    }
  }
}

TEST_F(SerialPortTest, OpenOnAnOpenPortDoesNothingAndKeepsTheFirstPort) {
  PtyController other;
  ASSERT_TRUE(other.ready());
  SerialPort port;
  openPort(port);
  CaptureStdout();
  EXPECT_EQ(port.open(other.path.c_str()), 0);
  EXPECT_EQ(GetCapturedStdout(), "");

  const uint8_t byte = 'x';
  CaptureStdout();
  port.write(&byte, 1);
  GetCapturedStdout();
  EXPECT_EQ(pty.receive(), "x");
  EXPECT_EQ(other.receive(), "");
}

TEST_F(SerialPortTest, OpenOfAMissingDeviceWritesOnlyTheErrnoAndRetriesLater) {
  SerialPort port;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    CaptureStdout();
    EXPECT_EQ(port.open("/dev/quorvane-no-such-port"), 1);
    EXPECT_EQ(GetCapturedStdout(), std::to_string(ENOENT));
    EXPECT_FALSE(port.isOpen);
  }
  EXPECT_EQ(openPort(port), OpenReport);
}

TEST_F(SerialPortTest, OpenOfSomethingThatIsNoTerminalFailsAtTheLineSettings) {
  SerialPort port;
  CaptureStdout();
  EXPECT_EQ(port.open("/dev/null"), 2);
  EXPECT_EQ(GetCapturedStdout(), std::to_string(ENOTTY));
  EXPECT_FALSE(port.isOpen);
}

TEST_F(SerialPortTest, ASecondOpenerOfAPortInUseGetsOneUntilTheFirstCloses) {
  SerialPort first;
  SerialPort second;
  openPort(first);
  CaptureStdout();
  EXPECT_EQ(second.open(pty.path.c_str()), 1);
  EXPECT_EQ(GetCapturedStdout(), std::to_string(inUseError()));
  EXPECT_FALSE(second.isOpen);

  first.close();
  EXPECT_FALSE(first.isOpen);
  EXPECT_EQ(openPort(second), OpenReport);
}

TEST_F(SerialPortTest, ComNamesOpenTheDeviceInTheirVariable) {
  struct Case {
    const char* name;
    const char* variable;
  };
  const Case cases[] = {{"COM1", "QUORVANE_COM1"},
                        {"COM2", "QUORVANE_COM2"},
                        {"COM3", "QUORVANE_COM3"},
                        {"COM4", "QUORVANE_COM4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv(c.variable, pty.path.c_str(), 1);
    SerialPort port;
    EXPECT_EQ(openPort(port), OpenReport);
    const uint8_t byte = 'c';
    CaptureStdout();
    port.write(&byte, 1);
    GetCapturedStdout();
    EXPECT_EQ(pty.receive(), "c");
    unsetenv(c.variable);
  }
  // Anything else is a path as it stands; COM5 has no variable of its own.
  setenv("QUORVANE_COM1", pty.path.c_str(), 1);
  SerialPort port;
  CaptureStdout();
  EXPECT_EQ(port.open("COM5"), 1);
  EXPECT_EQ(GetCapturedStdout(), std::to_string(ENOENT));
  CaptureStdout();
  EXPECT_EQ(port.open("COM1x"), 1);
  EXPECT_EQ(GetCapturedStdout(), std::to_string(ENOENT));
  unsetenv("QUORVANE_COM1");
}

// A failed open keeps the device it tried and the system's reason, for the StatusLine; the
// diagnostic on standard output stays the bare error code.
TEST_F(SerialPortTest, AFailedOpenKeepsTheDeviceAndTheCause) {
  FakeDeviceTree noDevices;
  ASSERT_FALSE(noDevices.root.empty());
  SerialPort holder;
  openPort(holder);
  struct Case {
    std::string name;
    std::string device;
    int error;
    OpenFailureCause cause;
    const char* systemText;
  } cases[] = {
      {"/dev/quorvane-no-such-port", "/dev/quorvane-no-such-port", ENOENT,
       OpenFailureCause::NoDevice, "No such file or directory"},
      {"COM2", "", ENOENT, OpenFailureCause::NoDevice, "No such file or directory"},
      {pty.path, pty.path, inUseError(), OpenFailureCause::InUse,
       geteuid() == 0 ? "Resource temporarily unavailable" : "Device or resource busy"},
      {"/dev/null", "/dev/null", ENOTTY, OpenFailureCause::NotASerialPort,
       "Inappropriate ioctl for device"},
      {"/", "/", EISDIR, OpenFailureCause::Other, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerialPort port;
    port.local().deviceTreeRoot = noDevices.root.c_str();
    CaptureStdout();
    EXPECT_NE(port.open(c.name.c_str()), 0);
    EXPECT_EQ(GetCapturedStdout(), std::to_string(c.error));
    EXPECT_EQ(port.devicePath, c.device);
    const OpenFailure& failure = port.openFailure;
    EXPECT_EQ(failure.systemError, static_cast<unsigned long>(c.error));
    EXPECT_EQ(failure.cause, c.cause);
    EXPECT_STREQ(failure.systemText, c.systemText);
    EXPECT_STREQ(failure.ownerGroup, "");
  }
  // Success clears the cause.
  holder.close();
  SerialPort port;
  CaptureStdout();
  EXPECT_NE(port.open("/dev/quorvane-no-such-port"), 0);
  GetCapturedStdout();
  setenv("QUORVANE_COM1", pty.path.c_str(), 1);
  EXPECT_EQ(openPort(port), OpenReport);
  unsetenv("QUORVANE_COM1");
  EXPECT_EQ(port.openFailure.cause, OpenFailureCause::None);
  EXPECT_EQ(port.openFailure.systemError, 0u);
  EXPECT_EQ(port.devicePath, pty.path);
}

// Permission denied names the group that owns the device, when its members may read and write
// it. (The refusal itself needs another user: the worker's tests run one.)
TEST(SerialPortPermission, TheFixIsTheGroupThatMayReadAndWrite) {
  FakeDeviceTree tree;
  ASSERT_FALSE(tree.root.empty());
  tree.node("ttyUSB0");
  const std::string device = tree.dev("ttyUSB0");
  const group* own = getgrgid(getegid());
  ASSERT_NE(own, nullptr);
  const std::string ownName = own->gr_name;
  const struct {
    mode_t mode;
    int error;
    std::string group;
  } cases[] = {
      {0660, EACCES, ownName}, {0664, EPERM, ownName}, {0640, EACCES, ""},
      {0620, EACCES, ""},      {0600, EACCES, ""},     {0660, EIO, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << " errno " << std::dec << c.error);
    ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
    const OpenFailure failure =
        explainLocalOpenFailure(static_cast<unsigned long>(c.error), device.c_str());
    EXPECT_EQ(failure.cause,
              c.error == EIO ? OpenFailureCause::Other : OpenFailureCause::PermissionDenied);
    EXPECT_EQ(failure.ownerGroup, c.group);
  }
  // A device gone since the open: no group to name.
  EXPECT_STREQ(explainLocalOpenFailure(EACCES, tree.dev("ttyUSB9").c_str()).ownerGroup, "");
}

TEST_F(SerialPortTest, CloseAndDestructionReleaseTheDescriptor) {
  int handle = -1;
  {
    SerialPort port;
    openPort(port);
    handle = port.local().backend().portHandle;
    ASSERT_GE(fcntl(handle, F_GETFD), 0);
  }
  EXPECT_EQ(fcntl(handle, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);

  // Closing a closed port touches no descriptor (here that would be the fresh one's).
  SerialPort port;
  openPort(port);
  port.close();
  SerialPort reopened;
  openPort(reopened);
  port.close();
  EXPECT_GE(fcntl(reopened.local().backend().portHandle, F_GETFD), 0);
}

TEST_F(SerialPortTest, ReadByteTakesEveryByteValueAndTimesOutWithNone) {
  SerialPort port;
  openPort(port);
  port.local().backend().readTimeoutMs = 50;
  pty.send(std::string("\x00\xff\r", 3));
  const uint8_t expected[] = {0x00, 0xff, '\r'};
  for (uint8_t value : expected) {
    SCOPED_TRACE(static_cast<int>(value));
    EXPECT_EQ(port.readByte(), value);
    EXPECT_FALSE(port.hasTimedOut());  // a byte 0 is a byte like any other
  }
  EXPECT_EQ(port.readByte(), 0);
  EXPECT_TRUE(port.hasTimedOut());
}

TEST_F(SerialPortTest, ReadByteWaitsTheWholeReadTimeoutOfFiveHundredMs) {
  SerialPort port;
  openPort(port);
  const auto start = std::chrono::steady_clock::now();
  CaptureStdout();
  EXPECT_EQ(port.readByte(), 0);
  EXPECT_EQ(GetCapturedStdout(), "");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(port.hasTimedOut());
  EXPECT_GE(waited, std::chrono::milliseconds(490));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(SerialPortTest, ReadsOfAVanishedLineGiveUpAfterTheirAttemptsAsATimeOut) {
  SerialPort port;
  openPort(port);
  pty.hangUp();
  const auto start = std::chrono::steady_clock::now();
  CaptureStdout();
  EXPECT_EQ(port.readByte(), 0);
  std::string said = GetCapturedStdout();
  EXPECT_TRUE(port.hasTimedOut());
  std::string expected;
  for (int i = 0; i < ReadAttemptLimit; ++i) expected += "error during read-op\n";
  EXPECT_EQ(said, expected);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // A flush ends too, and a write reports its failure.
  CaptureStdout();
  EXPECT_NE(port.flushInput(), 0);
  EXPECT_EQ(GetCapturedStdout(), expected);
  const uint8_t byte = 'x';
  CaptureStdout();
  port.write(&byte, 1);
  EXPECT_EQ(GetCapturedStdout(), "Error during Write-Operation\n");
}

TEST_F(SerialPortTest, FlushDropsWaitingBytesAndRestoresTheReadTimeout) {
  SerialPort port;
  openPort(port);
  pty.sendAndSettle("noise\r\n\x00junk");
  CaptureStdout();
  EXPECT_NE(port.flushInput(), 0);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(pty.pendingInput(), 0);
  EXPECT_TRUE(port.hasTimedOut());
  EXPECT_EQ(port.local().backend().readTimeoutMs, 500);

  // On a quiet port one empty read ends it, with the flush's short wait, not the port's.
  static std::vector<int> waits;
  waits.clear();
  readPoll = [](pollfd* fds, nfds_t count, int timeoutMs) {
    waits.push_back(timeoutMs);
    return ::poll(fds, count, timeoutMs);
  };
  EXPECT_NE(port.flushInput(), 0);
  readPoll = ::poll;
  EXPECT_TRUE(port.hasTimedOut());
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_LE(waits[0], 1);
}

TEST_F(SerialPortTest, FlushOfInputThatNeverPausesEndsAtItsByteBound) {
  SerialPort port;
  openPort(port);
  pty.send(std::string(2 * FlushByteLimit, 'N'));  // a pseudo-terminal holds about 9 K
  EXPECT_NE(port.flushInput(), 0);
  EXPECT_TRUE(port.hasTimedOut());
  EXPECT_EQ(port.local().backend().readTimeoutMs, 500);
  // What lay beyond the bound is still there for the reply line, which fails on its own bound.
  EXPECT_EQ(port.readByte(), 'N');
  EXPECT_FALSE(port.hasTimedOut());
}

// Output that cannot leave (flow control holding it, here a peer that never reads) fails the
// write after its bound instead of blocking the worker.
TEST_F(SerialPortTest, WriteThatCannotGoOutFailsAfterItsBound) {
  SerialPort port;
  openPort(port);
  const std::string block(100, 'W');
  std::string said;
  for (int i = 0; i < 1000 && said.find("Error") == std::string::npos; ++i) {
    CaptureStdout();
    port.write(reinterpret_cast<const uint8_t*>(block.data()), block.size());
    said = GetCapturedStdout();
  }
  EXPECT_EQ(said, "Error during Write-Operation\n");
}

TEST_F(SerialPortTest, WriteSendsExactlyTheBytesAndSaysSo) {
  SerialPort port;
  openPort(port);
  const uint8_t bytes[] = {'A', 0, '\r', '\n', 0xff};
  CaptureStdout();
  port.write(bytes, sizeof bytes);
  EXPECT_EQ(GetCapturedStdout(), "Message sent\n");
  EXPECT_EQ(pty.receive(), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

TEST(SerialPortClosed, OperationsOnAClosedPortTouchNoDescriptor) {
  SerialPort port;
  CaptureStdout();
  EXPECT_EQ(port.flushInput(), 4);
  EXPECT_EQ(GetCapturedStdout(), "Error during GetCommTimeouts\n");
  const uint8_t byte = 'x';
  CaptureStdout();
  port.write(&byte, 1);
  EXPECT_EQ(GetCapturedStdout(), "Error during Write-Operation\n");
  port.close();
  EXPECT_FALSE(port.isOpen);
}

}  // namespace
