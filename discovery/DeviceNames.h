// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// What the device searches of each system share.

// Device names in the order a person counts them: ttyS2 before ttyS10, usb-...-port1 before
// usb-...-port10. Runs of digits compare by their value, everything else byte by byte.
bool naturalLess(const std::string& a, const std::string& b);

// A USB serial adapter's tty: ttyUSB* (usb-serial drivers) or ttyACM* (cdc-acm).
bool isAdapterTtyName(const std::string& name);

// The names in a folder, in natural order; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder);
