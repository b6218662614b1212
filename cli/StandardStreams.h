// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/CommandSupport.h"
#include "image/EepromImage.h"

// "-" for a file: the configuration on standard input or standard output, as shell tools take it.
inline constexpr const char* StandardStreamName = "-";

// The configuration of an EEPROM file's text, by the file reader's rules: into bytes (gaps 0)
// with a raised flag for each byte given; false when the text is refused as a file would be.
// recordBytes tells how many of the 52 bytes its records gave.
bool loadImageText(std::string_view text, EepromImage& image, size_t* recordBytes = nullptr);
// readSource, with the file "-" read from standard input.
int readSourceOrInput(const Source& source, EepromImage& image, const Settings& settings);
// The image as an EEPROM file on standard output; false (reported) when it could not be written.
bool writeImageToOutput(const EepromImage& image);
