// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Save as writes under exactly the name the user typed. A save dialog may add the chosen filter's
// extension to it ("settings" comes back as "settings.eep"); given the path the dialog returned
// and the text typed into its name field, this is the path without what the dialog added. A name
// in quotes is taken as it stands, as the dialog does with it.
std::string pathAsTyped(const std::string& returned, const std::string& typed);
