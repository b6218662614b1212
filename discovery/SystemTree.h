// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <string>

// The system's own folders that the port search reads (/dev, /sys, /proc, the udev rules), all
// under one root. "/" stands for the running system, which $QUORVANE_DEVICE_ROOT moves to another
// tree, so that the programs can be run as processes over a fake one.

// The tree root names: $QUORVANE_DEVICE_ROOT (when set and not empty) for "/", else root itself.
std::string systemTreeRoot(const std::string& root);

// True when a process of that name (as /proc/<pid>/comm gives it) runs under root.
bool isProgramRunning(const std::string& root, const char* name);

// True when path came into being (its status last changed) at most seconds before now.
bool appearedWithin(const std::string& path, int seconds, std::time_t now);

// Right after a port appears, ModemManager opens it for a few seconds to see whether a modem
// answers; a program that opens it meanwhile finds it in use.
inline constexpr int ModemManagerProbeSeconds = 10;

// True when ModemManager runs under root and device appeared at most ModemManagerProbeSeconds
// before now: it may be probing it.
bool mayBeModemManagerProbe(const std::string& root, const std::string& device, std::time_t now);
