// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/WindowSeam.h"

// The firmware versions the program works with, newest first.
inline constexpr int32_t SupportedVersionCount = 6;
extern const char* const SupportedVersions[SupportedVersionCount];

// Value of two reply characters as a hex pair, unchecked: digit = code - 55 above '@', else
// code - 48. Lower-case letters and others give what the rule yields (the file reader's rule,
// fileHexDigitValue, differs).
int32_t hexPairValue(char high, char low);

// 1 when reply equals an entry exactly; the window title is then "Quorvane " + reply.
int32_t acceptVersion(const char* reply, WindowSeam& window);
// The refusal of an unsupported version, as the StatusLine shows it; a long reply is cut.
inline constexpr int32_t VersionTextCapacity = 100;
void describeUnsupportedVersion(const char* reply, char (&text)[VersionTextCapacity]);
// The same words in a text of another capacity (the command line's, for a reply shown escaped).
void describeUnsupportedVersion(const char* reply, char* text, size_t capacity);
