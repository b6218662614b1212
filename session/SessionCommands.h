// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "discovery/PortDiscovery.h"
#include "form/ParameterTable.h"
#include "worker/JobCode.h"

// The command table's device jobs: the menu command and the JobCode it submits.
struct JobCommand {
  int32_t commandId;
  JobCode code;
};
extern const std::array<JobCommand, 10> JobCommands;

// The Use Port items and the port name each one selects.
struct PortCommand {
  int32_t commandId;
  const char* portName;
};
extern const std::array<PortCommand, 4> PortCommands;

// What a Use Port item shows as its tip: the device its port stands for at this moment (looked
// up under root), "no device" where there is none, with the devices found that no item stands
// for; "" for an id that is no port item.
std::string portItemTip(int32_t commandId, const std::string& root = "/");
// The same from the devices a findSerialDevices call found, so that the four tips take one search.
std::string portItemTip(int32_t commandId, const std::vector<SerialDevice>& found);

// nullptr when id is no such command.
const JobCommand* jobCommandOf(int32_t id);
const PortCommand* portCommandOf(int32_t id);
// The seven fields both tone readouts are computed from.
bool isToneSource(int32_t id);
// The active-level pair a radio button belongs to.
const LevelPair* levelPairOf(int32_t id);
