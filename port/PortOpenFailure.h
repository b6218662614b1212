// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

#include "discovery/UsbBridges.h"

// Why a network open failed (port/network/NetworkPort.h); None (0) for every other port.
enum class NetworkFailure : uint32_t;

// Why a port could not be opened, in the terms a user acts on.
enum class OpenFailureCause {
  None,              // it opened
  NoDevice,          // nothing there: unplugged, a wrong name, or no device found for "COMn"
  PermissionDenied,  // the user may not open the device
  InUse,             // another program holds it
  NotASerialPort,    // it opened, but takes no line settings
  NameTooLong,       // the name, or the device its variable names, is longer than a port name
  Other,             // see systemText
};

// A USB serial bridge plugged in whose serial device something took away.
struct TakenAdapter {
  BridgeTrouble trouble = BridgeTrouble::None;  // None: no such adapter was found
  char chip[16] = {};                           // "CH340"
  char article[4] = {};                         // "a"
  char driver[32] = {};                         // its driver, for NoTty: "usbfs"
};

// What the open that failed found, filled where it failed: the text only formats it.
struct OpenFailure {
  OpenFailureCause cause = OpenFailureCause::None;
  // The system's error: errno, or GetLastError on Windows; 0 when the system was not asked.
  unsigned long systemError = 0;
  // For a network address, what went wrong with it.
  NetworkFailure network{};
  // For PermissionDenied: the group that owns the device, when its members may read and write
  // it (so joining it is the fix); else "".
  char ownerGroup[64] = {};
  // The system's own text for the error; for a network address, the cause in the user's words.
  char systemText[128] = {};
  // For NoDevice of a COM port that found no device: the first adapter without its device.
  TakenAdapter takenAdapter;
  // For InUse: the device appeared moments ago and ModemManager runs, so it may be probing it.
  bool modemManagerProbing = false;
  // For NameTooLong: the name's length in bytes, and the variable it came from ("" when it was
  // the name itself).
  size_t nameLength = 0;
  char nameVariable[16] = {};
};

// A failed open of a local device, from the system's error (errno, or GetLastError on Windows):
// one per system, in its backend file. devicePath is the device it tried.
OpenFailure explainLocalOpenFailure(unsigned long systemError, const char* devicePath);

// Adds what the system tree under root shows about a local device that did not open: for a COM
// port that found no device, an adapter whose serial device was taken; for one in use,
// whether ModemManager may be probing it.
void probeOpenFailure(OpenFailure& failure, const char* devicePath, const char* root);

// A failed open of a network address: the cause in the user's words, with the system's text for
// the failures the program has no words of its own for.
OpenFailure networkOpenFailure(NetworkFailure network, const char* systemText);

// The cause a Windows error code of the port's open stands for.
OpenFailureCause windowsOpenFailureCause(uint32_t error);
