// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "cli/FleetFile.h"
#include "cli/FleetRead.h"
#include "cli/FleetReport.h"

// The fleet's state for the Prometheus node exporter's textfile collector, per board: its
// state, the parameters that differ, the read's seconds and the time of its last good read
// (kept from the file's earlier text for a board not read this time).
std::string fleetMetricsText(const std::vector<FleetBoard>& boards,
                             const std::vector<BoardRead>& reads,
                             const std::vector<Checked>& checked, const std::string& earlier);

// Writes the metrics to path whole: into a file beside it, then renamed over it, so that the
// collector never reads half a file. false (reported) when it could not.
bool writeFleetMetrics(const std::string& path, const std::vector<FleetBoard>& boards,
                       const std::vector<BoardRead>& reads, const std::vector<Checked>& checked);
