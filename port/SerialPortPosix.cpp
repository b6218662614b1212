// SPDX-License-Identifier: GPL-3.0-or-later
// SerialPort on POSIX: termios for the line settings, poll(2) for millisecond read time-outs.

#include "port/SerialPortPosix.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "port/LowLatency.h"
#include "port/PortOpenFailure.h"
#include "port/SerialPortBackend.h"

namespace {

// Clears the exclusive flag before closing: another holder of the terminal (the emulator keeps
// its own slave open) keeps the flag alive, and it would refuse our next open when not root.
// Output still held back (flow control) is dropped first: close(2) would wait up to the
// driver's closing wait, 30 s on a serial port, for it to drain.
void releaseDevice(int fd) {
  tcflush(fd, TCOFLUSH);
  ioctl(fd, TIOCNXCL);
  ::close(fd);
}

// Opens the device and takes it for us alone, like share mode 0 on Windows. TIOCEXCL refuses
// other openers, except root; the lock refuses everyone who asks for it.
int openExclusive(const char* path) {
  int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  ioctl(fd, TIOCEXCL);
  // Stays non-blocking (the open itself would wait for carrier on a modem line): reads and
  // writes wait in poll(2), each with a deadline of its own.
  return fd;
}

// Raw 4800 8N1, receiver on, modem lines ignored; every other setting stays as the driver had it.
void makeRaw4800(termios& settings) {
  settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B4800);
  cfsetospeed(&settings, B4800);
}

// Explains errno for the StatusLine and writes it as the diagnostic.
int32_t failOpen(OpenFailure& failure, const char* devicePath, int fd, int32_t result) {
  const int error = errno;
  failure = explainLocalOpenFailure(static_cast<unsigned long>(error), devicePath);
  writeErrorCode(static_cast<unsigned long>(error));
  if (fd >= 0) releaseDevice(fd);
  return result;
}

bool hungUp(short events) {
  return (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

}  // namespace

LocalBackend* newLocalBackend() {
  return new LocalBackend;
}

void LocalBackendDeleter::operator()(LocalBackend* backend) const {
  delete backend;
}

int32_t openLocalPort(LocalBackend& backend, const char* devicePath, OpenFailure& failure) {
  // "" when no device stands for the name: the open then fails with ENOENT.
  int fd = openExclusive(devicePath);
  if (fd < 0) return failOpen(failure, devicePath, fd, 1);
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return failOpen(failure, devicePath, fd, 2);
  makeRaw4800(settings);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) return failOpen(failure, devicePath, fd, 3);
  lowLatencyRequest(fd);
  writeLineSettings();
  // The read time-out is ours to keep (poll waits for it), so setting it cannot fail here.
  backend.readTimeoutMs = ReadTimeoutMs;
  writeReadTimeout();
  backend.portHandle = fd;
  return 0;
}

void closeLocalPort(LocalBackend& backend) {
  releaseDevice(backend.portHandle);
  backend.portHandle = -1;
}

int32_t flushLocalInput(LocalBackend& backend, PortDrain& drain) {
  return drainWithOwnTimeout(drain, backend.readTimeoutMs);
}

namespace {

// Writes all bytes, waiting in poll(2) while the driver has no room, until the deadline.
bool writeAll(int fd, const uint8_t* data, uint32_t length) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(wireTimeMs(length) + WriteSlackMs);
  for (uint32_t done = 0; done < length;) {
    ssize_t count = ::write(fd, data + done, length - done);
    if (count > 0) {
      done += static_cast<uint32_t>(count);
      continue;
    }
    if (count < 0 && errno != EINTR && errno != EAGAIN) return false;
    const int32_t left = millisecondsUntil(deadline);
    if (left == 0) return false;
    pollfd watched{fd, POLLOUT, 0};
    if (poll(&watched, 1, left) < 0 && errno != EINTR) return false;
    if (hungUp(watched.revents)) return false;
  }
  return true;
}

}  // namespace

bool writeLocalPort(LocalBackend& backend, const uint8_t* data, uint32_t length) {
  return writeAll(backend.portHandle, data, length);
}

int (*readPoll)(pollfd* fds, nfds_t count, int timeoutMs) = ::poll;
bool (*lowLatencyRequest)(int fd) = requestLowLatency;

ReadOutcome readLocalByte(LocalBackend& backend, int32_t waitMs, uint8_t& byte) {
  const int fd = backend.portHandle;
  using Clock = std::chrono::steady_clock;
  int32_t timeoutMs = waitMs == PortReadTimeout ? backend.readTimeoutMs : waitMs;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd watched{fd, POLLIN, 0};
    int ready = readPoll(&watched, 1, millisecondsUntil(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ReadOutcome::Failed;
    }
    if (ready == 0) return ReadOutcome::TimedOut;
    ssize_t count = ::read(fd, &byte, 1);
    if (count == 1) return ReadOutcome::Byte;
    if (count < 0 && errno != EINTR && errno != EAGAIN) return ReadOutcome::Failed;
    // A hung-up line reads as end of file; anything else was a spurious wake-up.
    if (count == 0 && hungUp(watched.revents)) return ReadOutcome::Failed;
    if (Clock::now() >= deadline) return ReadOutcome::TimedOut;
  }
}

namespace {

OpenFailureCause causeOf(int error) {
  if (error == ENOENT || error == ENODEV || error == ENXIO || error == ENOTDIR) {
    return OpenFailureCause::NoDevice;
  }
  if (error == EACCES || error == EPERM) return OpenFailureCause::PermissionDenied;
  // EBUSY: another program set the exclusive flag; EWOULDBLOCK: it holds the lock.
  if (error == EBUSY || error == EWOULDBLOCK || error == EAGAIN) return OpenFailureCause::InUse;
  if (error == ENOTTY) return OpenFailureCause::NotASerialPort;
  return OpenFailureCause::Other;
}

// The group whose members may read and write the device (dialout on Debian, uucp on Arch);
// "" when the group may not, since joining it would then not help.
void findOwnerGroup(const char* path, char (&group)[sizeof OpenFailure::ownerGroup]) {
  struct stat status {};
  if (stat(path, &status) != 0) return;
  if ((status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return;
  struct group entry {};
  struct group* found = nullptr;
  char buffer[4096];
  if (getgrgid_r(status.st_gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    std::snprintf(group, sizeof group, "%s", found->gr_name);
  } else {
    std::snprintf(group, sizeof group, "%u", static_cast<unsigned>(status.st_gid));
  }
}

}  // namespace

OpenFailure explainLocalOpenFailure(unsigned long systemError, const char* devicePath) {
  const int error = static_cast<int>(systemError);
  OpenFailure failure;
  failure.cause = causeOf(error);
  failure.systemError = systemError;
  if (failure.cause == OpenFailureCause::PermissionDenied) {
    findOwnerGroup(devicePath, failure.ownerGroup);
  }
  std::snprintf(failure.systemText, sizeof failure.systemText, "%s",
                std::generic_category().message(error).c_str());
  return failure;
}
