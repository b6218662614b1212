// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// What the device searches of each system share.

// Device names in the order a person counts them: ttyS2 before ttyS10, usb-...-port1 before
// usb-...-port10. Runs of digits compare by their value, everything else byte by byte.
bool naturalLess(const std::string& a, const std::string& b);

// The names in a folder, in natural order; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder);
