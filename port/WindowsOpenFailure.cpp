// SPDX-License-Identifier: GPL-3.0-or-later
// The causes of a failed open on Windows. Built on every system, so that the mapping is tested
// where Wine cannot produce the errors (it does not enforce the share mode).

#include "port/PortOpenFailure.h"

namespace {

// The system's error codes (winerror.h), as CreateFileA leaves them for GetLastError.
constexpr uint32_t ErrorFileNotFound = 2;
constexpr uint32_t ErrorPathNotFound = 3;
constexpr uint32_t ErrorAccessDenied = 5;
constexpr uint32_t ErrorSharingViolation = 32;

}  // namespace

OpenFailureCause windowsOpenFailureCause(uint32_t error) {
  switch (error) {
    case ErrorFileNotFound:
    case ErrorPathNotFound:
      return OpenFailureCause::NoDevice;
    case ErrorAccessDenied:  // share mode 0: another program holds the port
    case ErrorSharingViolation:
      return OpenFailureCause::InUse;
    default:
      return OpenFailureCause::Other;
  }
}
