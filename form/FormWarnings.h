// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "image/ParameterBlock.h"

// The values a loaded file holds that the form cannot show as they are: a number whose text is
// longer than the nine characters a field reads back (a Quarzfrequenz of -805126195 Hz would be
// sent as -80512619). One line each, for the command line's warnings and the StatusLine; only
// the bytes the file holds are looked at.
std::vector<std::string> formWarnings(const ParameterBlock& block);
