// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <poll.h>

#include <cstdint>

#include "port/SerialPortBackend.h"

// The POSIX side of a local port: the descriptor, and the read time-out that poll(2) waits for.
struct LocalBackend {
  int portHandle = -1;
  int32_t readTimeoutMs = ReadTimeoutMs;
};

// poll(2) as a read waits for its byte; tests put their own here to see each wait.
extern int (*readPoll)(pollfd* fds, nfds_t count, int timeoutMs);
// The low-latency request an open makes of the device's driver (requestLowLatency); tests put
// their own here to see it made.
extern bool (*lowLatencyRequest)(int fd);
