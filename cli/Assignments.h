// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "image/ParameterBlock.h"

// What a key takes, for show --keys and for the refusal of a bad value ("0 to 255", "High|Low").
// "" for a key that set does not know.
std::string allowedValues(const std::string& key);

// Checks every KEY=VALUE against the table and stores them all into the block, or none: false
// with the reason in error at the first that is refused. assigned, when given, gets a 1 for
// each byte of the parameters assigned.
bool applyAssignments(const std::vector<std::string>& assignments, ParameterBlock& block,
                      std::string& error, uint8_t* assigned = nullptr);
