// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/emulator/ControllerEmulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "tools/emulator/EmulatorProtocol.h"
#include "tools/emulator/WireClock.h"

namespace {

// Raw 4800 8N1 from the start, so nothing is echoed or translated before the program sets it.
bool makeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  cfsetispeed(&settings, B4800);
  cfsetospeed(&settings, B4800);
  settings.c_cflag |= CLOCAL | CREAD;
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

void closeDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ControllerEmulator::ControllerEmulator(EmulatorConfig config)
    : config(std::move(config)), wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ControllerEmulator::~ControllerEmulator() {
  stop();
  closeLine();
  closeDescriptor(wakeFd);
}

bool ControllerEmulator::start() {
  if (thread.joinable()) return true;
  if (wakeFd < 0) return false;
  if (masterFd < 0 && !openLine()) return false;
  // What the program sent while the controller was stopped never reached it.
  char stale[256];
  while (::read(masterFd, stale, sizeof stale) > 0) {
  }
  releaseExclusiveUse();
  pendingLine.clear();
  lineOverflow = false;
  lastArrivalNs = 0;
  thread = std::thread(&ControllerEmulator::serve, this);
  return true;
}

void ControllerEmulator::stop() {
  if (!thread.joinable()) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
  thread.join();
  uint64_t count = 0;
  [[maybe_unused]] ssize_t taken = ::read(wakeFd, &count, sizeof count);
}

void ControllerEmulator::pullCable() {
  stop();
  closeLine();
}

bool ControllerEmulator::openLine() {
  if (openpty(&masterFd, &slaveFd, nullptr, nullptr, nullptr) != 0) return false;
  char name[PATH_MAX] = {};
  const bool ready = fcntl(masterFd, F_SETFL, fcntl(masterFd, F_GETFL) | O_NONBLOCK) == 0 &&
                     fcntl(masterFd, F_SETFD, FD_CLOEXEC) == 0 &&
                     fcntl(slaveFd, F_SETFD, FD_CLOEXEC) == 0 && makeRaw(slaveFd) &&
                     ptsname_r(masterFd, name, sizeof name) == 0;
  if (!ready) {
    closeLine();
    return false;
  }
  slavePath = name;
  // Failing to watch only loses the exclusive-use release below.
  closeWatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (closeWatchFd >= 0 &&
      inotify_add_watch(closeWatchFd, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    closeDescriptor(closeWatchFd);
  }
  return true;
}

// A program's TIOCEXCL outlives its close on a pseudo-terminal (our own descriptor keeps the
// line alive), unlike on a real port, where the last close ends it. Left set, it would refuse
// the program's next open (EBUSY) to everyone but root. So a close of the slave clears it.
void ControllerEmulator::releaseExclusiveUse() {
  if (closeWatchFd < 0) return;
  char events[1024];
  bool closed = false;
  while (::read(closeWatchFd, events, sizeof events) > 0) closed = true;
  if (closed) ioctl(slaveFd, TIOCNXCL);
}

void ControllerEmulator::closeLine() {
  closeDescriptor(closeWatchFd);
  closeDescriptor(slaveFd);
  closeDescriptor(masterFd);
}

void ControllerEmulator::setFaults(const EmulatorFaults& faults) {
  std::lock_guard lock(mutex);
  config.faults = faults;
  answeredSinceFaults = 0;
}

void ControllerEmulator::setPaced(bool paced) {
  std::lock_guard lock(mutex);
  config.paced = paced;
}

void ControllerEmulator::setVersionLine(const std::string& line) {
  std::lock_guard lock(mutex);
  config.versionLine = line;
}

std::vector<std::string> ControllerEmulator::commandLog() const {
  std::lock_guard lock(mutex);
  return log;
}

void ControllerEmulator::clearLog() {
  std::lock_guard lock(mutex);
  log.clear();
}

std::array<uint8_t, 256> ControllerEmulator::eeprom() const {
  std::lock_guard lock(mutex);
  return config.eeprom;
}

void ControllerEmulator::setEeprom(const std::array<uint8_t, 256>& bytes) {
  std::lock_guard lock(mutex);
  config.eeprom = bytes;
}

void ControllerEmulator::setTrafficObserver(TrafficObserver trafficObserver) {
  observer = std::move(trafficObserver);
}

void ControllerEmulator::serve() {
  for (;;) {
    pollfd fds[3] = {{masterFd, POLLIN, 0}, {wakeFd, POLLIN, 0}, {closeWatchFd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[2].revents != 0) releaseExclusiveUse();
    if ((fds[0].revents & POLLIN) == 0) {
      if (fds[0].revents != 0) return;  // hang-up or error with nothing to read: never spin
      continue;
    }
    char data[256];
    const ssize_t count = ::read(masterFd, data, sizeof data);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (count <= 0) return;
    if (!takeInput(data, static_cast<size_t>(count))) return;
  }
}

bool ControllerEmulator::takeInput(const char* data, size_t count) {
  bool paced = false;
  {
    std::lock_guard lock(mutex);
    paced = config.paced;
  }
  const int64_t readNs = monotonicNowNs();
  for (size_t i = 0; i < count; ++i) {
    const char ch = data[i];
    // On the wire each byte ends one byte-time after the one before it.
    if (paced) lastArrivalNs = std::max(readNs, lastArrivalNs) + ByteTimeNs;
    if (ch != '\r' && ch != '\n') {
      if (pendingLine.size() < MaxCommandLine) {
        pendingLine += ch;
      } else {
        lineOverflow = true;
      }
      continue;
    }
    if (pendingLine.empty() && !lineOverflow) continue;  // the LF of CR LF, or a blank line
    if (paced && !sleepUntil(lastArrivalNs)) return false;
    if (!handleLine(pendingLine)) return false;
    pendingLine.clear();
    lineOverflow = false;
  }
  return true;
}

bool ControllerEmulator::handleLine(const std::string& line) {
  PendingReply reply = buildReply(line);
  if (observer) observer(line, reply.line, reply.replied);
  if (!reply.replied) return true;
  bool paced = false;
  int64_t timerNs = 0;
  {
    std::lock_guard lock(mutex);
    paced = config.paced;
    timerNs = config.latencyTimerMs * 1'000'000LL;
  }
  return sendBytes(reply.bytes, paced, timerNs);
}

ControllerEmulator::PendingReply ControllerEmulator::buildReply(const std::string& line) {
  std::lock_guard lock(mutex);
  log.push_back(line);
  const EmulatorFaults& faults = config.faults;
  const bool exhausted = faults.silentAfter >= 0 && answeredSinceFaults >= faults.silentAfter;
  if (exhausted && faults.takesLastSilently && answeredSinceFaults == faults.silentAfter) {
    ++answeredSinceFaults;
    answerCommand(line, config.versionLine, config.eeprom, faults);
    return {};
  }
  if (faults.silent || exhausted) return {};
  if (config.requireLine && !lineIs4800N81()) return {};
  ++answeredSinceFaults;
  PendingReply reply;
  reply.line = answerCommand(line, config.versionLine, config.eeprom, faults);
  reply.bytes = frameReply(reply.line, faults);
  reply.replied = true;
  return reply;
}

bool ControllerEmulator::lineIs4800N81() const {
  // On Linux the master side of a pseudo-terminal reports the settings its slave was given.
  termios settings{};
  if (tcgetattr(masterFd, &settings) != 0) return false;
  return cfgetospeed(&settings) == B4800 && (settings.c_cflag & CSIZE) == CS8 &&
         (settings.c_cflag & (PARENB | CSTOPB)) == 0;
}

bool ControllerEmulator::sendBytes(const std::string& bytes, bool paced, int64_t timerNs) {
  if (!paced && timerNs == 0) return writeByteRun(bytes.data(), bytes.size());
  // Absolute deadlines, so the time spent writing does not add up to drift. The bytes that
  // become due at the same moment (a timer's expiry) go in one write.
  int64_t arrival = monotonicNowNs();
  size_t runStart = 0;
  int64_t runDue = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    int64_t due = 0;
    if (i < bytes.size()) {
      if (paced) arrival += ByteTimeNs;
      due = timerNs > 0 ? latencyTimerExpiry(arrival, timerNs) : arrival;
    }
    if (i > runStart && (i == bytes.size() || due != runDue)) {
      if (!sleepUntil(runDue) || !writeByteRun(bytes.data() + runStart, i - runStart)) {
        return false;
      }
      runStart = i;
    }
    runDue = due;
  }
  return true;
}

bool ControllerEmulator::writeByteRun(const char* data, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(masterFd, data, count);
    if (written > 0) {
      data += written;
      count -= static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return true;  // the reply is lost; keep serving
    // The program's input is full: wait until it reads, or until stopped.
    pollfd fds[2] = {{masterFd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return false;
    if (fds[1].revents != 0) return false;
  }
  return true;
}

bool ControllerEmulator::sleepUntil(int64_t deadlineNs) {
  for (;;) {
    const int64_t remaining = deadlineNs - monotonicNowNs();
    if (remaining <= 0) return true;
    const timespec timeout{static_cast<time_t>(remaining / 1'000'000'000LL),
                           static_cast<long>(remaining % 1'000'000'000LL)};
    pollfd wake{wakeFd, POLLIN, 0};
    const int ready = ppoll(&wake, 1, &timeout, nullptr);
    if (ready > 0) return false;
    if (ready < 0 && errno != EINTR) return false;
  }
}
