// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#if defined(__linux__)
#include <linux/serial.h>
#endif

// Asks the driver of the open serial device fd to pass received bytes on at once. A USB adapter
// otherwise holds them for its latency timer (16 ms by default on FTDI chips), which at one
// exchange per byte adds up to most of a second per transfer. true when the driver took it or
// had it already; a driver that refuses (a pseudo-terminal, another system) keeps what it has.
bool requestLowLatency(int fd);

#if defined(__linux__)
// ioctl(2) with TIOCGSERIAL or TIOCSSERIAL as the request makes it; tests put a driver of
// their own here.
extern int (*serialIoctl)(int fd, unsigned long request, serial_struct* serial);
#endif
