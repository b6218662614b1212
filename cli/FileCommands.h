// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "image/ParameterBlock.h"

// What show, set and diff do with files: on the parameter block alone, so that none of it links
// a port (tests/cli checks the link). Each gives an exit code of cli/Output.h.

// The file into block, and block into the file; false (reported, once) when it failed.
bool loadImage(const std::string& file, ParameterBlock& block);
bool saveImage(const std::string& file, const ParameterBlock& block);

// Every parameter by its label, or as one JSON object.
int showBlock(const ParameterBlock& block, bool json);
// Stores every KEY=VALUE into the file, or none.
int setParameters(const std::string& file, const std::vector<std::string>& assignments);
// The parameters in which after differs from before; ExitBoardFailed when some do.
int diffBlocks(const ParameterBlock& before, const ParameterBlock& after);
