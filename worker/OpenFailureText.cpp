// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/OpenFailureText.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "discovery/SystemTree.h"
#include "discovery/UsbBridges.h"
#include "port/PortOpenFailure.h"

namespace {

// An adapter is plugged in, but something took its serial device away: names the first such
// one in cause. False when there is none (or no USB bus to look at).
bool describeTakenAdapter(char (&cause)[192]) {
  const std::optional<std::vector<UsbBridge>> bridges = findUsbBridges("/");
  if (!bridges) return false;
  for (const UsbBridge& bridge : *bridges) {
    const BridgeTrouble trouble = bridgeTrouble("/", bridge);
    if (trouble == BridgeTrouble::None) continue;
    std::snprintf(cause, sizeof cause, "%s %s adapter is plugged in, but %s! See the README",
                  bridge.article.c_str(), bridge.chip.c_str(),
                  bridgeTroubleText(trouble, bridge).c_str());
    return true;
  }
  return false;
}

// What went wrong and what the user can do about it.
void describeCause(const char* devicePath, const OpenFailure& failure, char (&cause)[192]) {
  switch (failure.cause) {
    case OpenFailureCause::NoDevice:
      if (devicePath[0] == '\0' && describeTakenAdapter(cause)) return;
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
      if (mayBeModemManagerProbe("/", devicePath, std::time(nullptr))) {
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
    case OpenFailureCause::Other:
      std::snprintf(cause, sizeof cause, "%s!", failure.systemText);
      return;
  }
}

}  // namespace

void describeOpenFailure(const char* portName, const char* devicePath, const OpenFailure& failure,
                         char (&text)[640]) {
  char cause[192];
  describeCause(devicePath, failure, cause);
  if (devicePath[0] == '\0') {
    std::snprintf(text, sizeof text, "Error opening %s (no device): %s", portName, cause);
  } else if (std::strcmp(devicePath, portName) == 0) {  // a path, or COMn on Windows
    std::snprintf(text, sizeof text, "Error opening %s: %s", portName, cause);
  } else {
    std::snprintf(text, sizeof text, "Error opening %s (%s): %s", portName, devicePath, cause);
  }
}
