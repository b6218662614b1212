#include "worker/OpenFailureText.h"

#include <cstdio>
#include <cstring>

#include "device/PortOpenFailure.h"

namespace {

// What went wrong and what the user can do about it.
void describeCause(const char* devicePath, const OpenFailure& failure, char (&cause)[192]) {
  switch (failure.cause) {
    case OpenFailureCause::NoDevice:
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
