// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// One line of the closing report: "name: seconds s, ratio x wire limit" (wireLimit in seconds),
// or "name: milliseconds ms" with wireLimit 0.
void recordFigure(const std::string& name, double seconds, double wireLimit);

// Runs quorvane-cli with these arguments and its output dropped; its exit code.
int runCli(std::vector<std::string> arguments);
// One line "name: ratio x against", for a figure measured against another of the same run.
void recordRatio(const std::string& name, double ratio, const std::string& against);
