// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/LowLatency.h"

#if defined(__linux__)

#include <sys/ioctl.h>

#include <cerrno>

namespace {

int systemIoctl(int fd, unsigned long request, serial_struct* serial) {
  return ioctl(fd, request, serial);
}

}  // namespace

int (*serialIoctl)(int fd, unsigned long request, serial_struct* serial) = systemIoctl;

// The FTDI driver, for one, sets its latency timer to 1 ms for this flag.
bool requestLowLatency(int fd) {
  const int kept = errno;  // a refusal is no failure of the open
  serial_struct serial{};
  bool low = serialIoctl(fd, TIOCGSERIAL, &serial) == 0;
  if (low && (serial.flags & ASYNC_LOW_LATENCY) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    low = serialIoctl(fd, TIOCSSERIAL, &serial) == 0;
  }
  errno = kept;
  return low;
}

#else

// No such request on this system.
bool requestLowLatency(int) {
  return false;
}

#endif
