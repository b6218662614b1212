// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/OpenFailureText.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "diagnostics/TerminalText.h"
#include "discovery/UsbBridges.h"
#include "port/PortName.h"

namespace {

constexpr size_t CauseCapacity = 192;

// An adapter is plugged in, but something took its serial device away.
void describeTakenAdapter(const TakenAdapter& taken, char (&cause)[CauseCapacity]) {
  UsbBridge bridge;
  bridge.driver = taken.driver;
  std::snprintf(cause, sizeof cause, "%s %s adapter is plugged in, but %s! See the README",
                taken.article, taken.chip, bridgeTroubleText(taken.trouble, bridge).c_str());
}

// What went wrong and what the user can do about it.
void describeCause(const char* devicePath, const OpenFailure& failure,
                   char (&cause)[CauseCapacity]) {
  switch (failure.cause) {
    case OpenFailureCause::NoDevice:
      if (failure.takenAdapter.trouble != BridgeTrouble::None) {
        describeTakenAdapter(failure.takenAdapter, cause);
        return;
      }
      std::snprintf(cause, sizeof cause, "%s! Is the adapter plugged in?",
                    devicePath[0] == '\0' ? "no serial device found" : "no such device");
      return;
    case OpenFailureCause::PermissionDenied:
      if (failure.ownerGroup[0] != '\0') {
        std::snprintf(cause, sizeof cause,
                      "permission denied! Add the user to group %s, then log in again",
                      failure.ownerGroup);
      } else {
        std::snprintf(cause, sizeof cause, "permission denied! Ask the administrator for access");
      }
      return;
    case OpenFailureCause::InUse:
      if (failure.modemManagerProbing) {
        std::snprintf(cause, sizeof cause,
                      "in use by another program! ModemManager may be probing the new port: try "
                      "again in a few seconds");
        return;
      }
      std::snprintf(cause, sizeof cause, "in use by another program!");
      return;
    case OpenFailureCause::NotASerialPort:
      std::snprintf(cause, sizeof cause, "not a serial port!");
      return;
    case OpenFailureCause::NameTooLong:
      if (failure.nameVariable[0] != '\0') {
        std::snprintf(cause, sizeof cause, "the name in $%s is too long (%zu bytes; at most %zu)!",
                      failure.nameVariable, failure.nameLength, PortNameCapacity - 1);
      } else {
        std::snprintf(cause, sizeof cause, "the port name is too long (%zu bytes; at most %zu)!",
                      failure.nameLength, PortNameCapacity - 1);
      }
      return;
    case OpenFailureCause::None:
    case OpenFailureCause::Other: {
      // A cause that asks the user a question ends in its own question mark.
      const size_t length = std::strlen(failure.systemText);
      const bool asks = length > 0 && failure.systemText[length - 1] == '?';
      std::snprintf(cause, sizeof cause, "%s%s", failure.systemText, asks ? "" : "!");
      return;
    }
  }
}

}  // namespace

// The names stand escaped: a line end or an escape sequence in a port's name forges no line.
void describeOpenFailure(const char* portName, const char* devicePath, const OpenFailure& failure,
                         char (&text)[OpenFailureTextCapacity]) {
  char cause[CauseCapacity];
  describeCause(devicePath, failure, cause);
  const std::string port = terminalName(portName);
  const std::string device = terminalName(devicePath);
  if (failure.cause == OpenFailureCause::NameTooLong) {  // no device was looked for
    std::snprintf(text, sizeof text, "Error opening %s: %s", port.c_str(), cause);
  } else if (devicePath[0] == '\0') {
    std::snprintf(text, sizeof text, "Error opening %s (no device): %s", port.c_str(), cause);
  } else if (std::strcmp(devicePath, portName) == 0) {  // a path, or COMn on Windows
    std::snprintf(text, sizeof text, "Error opening %s: %s", port.c_str(), cause);
  } else {
    std::snprintf(text, sizeof text, "Error opening %s (%s): %s", port.c_str(), device.c_str(),
                  cause);
  }
}
