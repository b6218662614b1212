// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CommandSupport.h"
#include "image/ParameterBlock.h"

// "-" for a file: the configuration on standard input or standard output, as shell tools take it.
inline constexpr const char* StandardStreamName = "-";

// readSource, with the file "-" read from standard input by the file reader's rules.
int readSourceOrInput(const Source& source, ParameterBlock& block, const Settings& settings);
// The block as an EEPROM file on standard output; false (reported) when it could not be written.
bool writeBlockToOutput(const ParameterBlock& block);
