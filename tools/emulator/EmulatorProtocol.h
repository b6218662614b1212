// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/emulator/ControllerEmulator.h"

// Longest command line kept; the rest of a longer line is dropped (the line still answers).
inline constexpr size_t MaxCommandLine = 128;
// Filler of an overlong reply, far beyond the program's largest reply buffer (20 bytes).
inline constexpr size_t OverlongPadding = 60;

// The controller's reply line to one command line, without line end. Stores written bytes.
std::string answerCommand(std::string_view line, const std::string& versionLine,
                          std::array<uint8_t, 256>& eeprom, const EmulatorFaults& faults);

// The bytes on the wire for a reply line: noise, the line, padding, CR LF, trailing noise.
std::string frameReply(std::string_view line, const EmulatorFaults& faults);
