// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "port/SerialPort.h"

// Why a port could not be opened, in the terms a user acts on.
enum class OpenFailureCause {
  NoDevice,          // nothing there: unplugged, a wrong name, or no device found for "COMn"
  PermissionDenied,  // the user may not open the device
  InUse,             // another program holds it
  NotASerialPort,    // it opened, but takes no line settings
  Other,             // see systemText
};

struct OpenFailure {
  OpenFailureCause cause = OpenFailureCause::Other;
  // For PermissionDenied: the group that owns the device, when its members may read and write
  // it (so joining it is the fix); else "".
  char ownerGroup[64] = {};
  // The system's own text for the error.
  char systemText[128] = {};
};

// The cause the last failed open of port kept.
OpenFailure explainOpenFailure(const SerialPort& port);
// The same for a local device: one per system, in its backend file.
OpenFailure explainLocalOpenFailure(const SerialPort& port);

// The cause a Windows error code of the port's open stands for.
OpenFailureCause windowsOpenFailureCause(uint32_t error);
