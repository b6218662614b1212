// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>

#include "port/PortOpenFailure.h"

namespace {

// The codes are winerror.h's, written out: this runs on every system.
TEST(WindowsOpenFailureTest, EachErrorOfTheOpenReadsAsTheCauseTheUserActsOn) {
  struct Case {
    uint32_t error;
    OpenFailureCause cause;
  };
  const Case cases[] = {
      {2, OpenFailureCause::NoDevice},  // ERROR_FILE_NOT_FOUND: no such COM port
      {3, OpenFailureCause::NoDevice},  // ERROR_PATH_NOT_FOUND
      {5, OpenFailureCause::InUse},     // ERROR_ACCESS_DENIED: share mode 0, another holder
      {32, OpenFailureCause::InUse},    // ERROR_SHARING_VIOLATION
      {0, OpenFailureCause::Other},     // no error kept
      {31, OpenFailureCause::Other},    // ERROR_GEN_FAILURE: the system's own text
      {121, OpenFailureCause::Other},   // ERROR_SEM_TIMEOUT
      {1167, OpenFailureCause::Other},  // ERROR_DEVICE_NOT_CONNECTED
      {0xFFFFFFFFu, OpenFailureCause::Other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowsOpenFailureCause(c.error), c.cause) << "error " << c.error;
  }
}

}  // namespace
