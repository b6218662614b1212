// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SupportedVersions.h"

#include <cstdio>
#include <cstring>

const char* const SupportedVersions[SupportedVersionCount] = {
    "VERSION 2.3.1", "VERSION 2.3.0", "VERSION 2.2.3",
    "VERSION 2.2.2", "VERSION 2.2.1", "VERSION 2.2.0",
};

namespace {

// The reply digit rule: letters (above '@') count from 'A' = 10, everything else from '0';
// nothing is checked. The file reader's rule is another (fileHexDigitValue).
int32_t replyHexDigitValue(char c) {
  const int32_t code = static_cast<signed char>(c);
  return code > 64 ? code - 55 : code - 48;
}

constexpr size_t TextBufferSize = 100;

}  // namespace

int32_t hexPairValue(char high, char low) {
  // The multiplication is the shift by 4 bits, kept defined for the negative digits of odd input.
  return (replyHexDigitValue(high) * 16) | replyHexDigitValue(low);
}

int32_t acceptVersion(const char* reply, WindowSeam& window) {
  for (const char* entry : SupportedVersions) {
    if (std::strcmp(reply, entry) == 0) {
      char title[TextBufferSize];
      std::snprintf(title, sizeof title, "Quorvane %s", reply);
      window.setTitle(title);
      return 1;
    }
  }
  return 0;
}

void describeUnsupportedVersion(const char* reply, char (&text)[VersionTextCapacity]) {
  describeUnsupportedVersion(reply, text, sizeof text);
}

void describeUnsupportedVersion(const char* reply, char* text, size_t capacity) {
  // A reply too long for the buffer is cut, never written past it.
  std::snprintf(text, capacity,
                "AVR returns '%s': This Repeater-Version is not supported in the moment", reply);
}
