// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port/PortOpenFailure.h"

// Room for the longest line: both names at their longest and the longest cause.
inline constexpr int OpenFailureTextCapacity = 1024;

// The StatusLine line for a port that did not open: the port, the device it stood for ("" when
// none), and the cause with what the user can do about it, as the failed open found it.
void describeOpenFailure(const char* portName, const char* devicePath, const OpenFailure& failure,
                         char (&text)[OpenFailureTextCapacity]);
