// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/SessionCommands.h"

#include <algorithm>

#include "discovery/PortDiscovery.h"
#include "form/ToneCalculator.h"
#include "session/CommandIds.h"

const std::array<JobCommand, 10> JobCommands{{
    {CommandId::Receive, JobCode::Receive},
    {CommandId::SendAll, JobCode::SendAll},
    {CommandId::SendChanged, JobCode::SendChanged},
    {CommandId::TestCall, JobCode::TestCall},
    {CommandId::TestCw, JobCode::TestCw},
    {CommandId::TestRogerBeep, JobCode::TestRogerBeep},
    {CommandId::PttAuto, JobCode::PttAuto},
    {CommandId::PttOn, JobCode::PttOn},
    {CommandId::PttOff, JobCode::PttOff},
    {CommandId::Reset, JobCode::Reset},
}};

const std::array<PortCommand, 4> PortCommands{{
    {CommandId::PortCom1, ComPortNames[0]},
    {CommandId::PortCom2, ComPortNames[1]},
    {CommandId::PortCom3, ComPortNames[2]},
    {CommandId::PortCom4, ComPortNames[3]},
}};

namespace {

constexpr int32_t ToneSourceIds[] = {
    RogerBeepTone.halfPeriodId,
    RogerBeepTone.controlId,
    RogerBeepTone.countId,
    MorseTone.halfPeriodId,
    MorseTone.controlId,
    MorseTone.countId,
    CrystalFieldId,
};

}  // namespace

const JobCommand* jobCommandOf(int32_t id) {
  for (const JobCommand& job : JobCommands)
    if (job.commandId == id) return &job;
  return nullptr;
}

const PortCommand* portCommandOf(int32_t id) {
  for (const PortCommand& port : PortCommands)
    if (port.commandId == id) return &port;
  return nullptr;
}

std::string portItemTip(int32_t commandId, const std::vector<SerialDevice>& found) {
  const PortCommand* port = portCommandOf(commandId);
  if (!port) return {};
  if (const std::optional<SerialDevice> device = portDevice(port->portName, found)) {
    return device->shownName();
  }
  // The devices that no item stands for, so that an adapter the system numbered COM7 shows.
  std::string others;
  for (const SerialDevice& device : found) {
    const bool taken = std::ranges::any_of(ComPortNames, [&](const char* name) {
      const std::optional<SerialDevice> item = portDevice(name, found);
      return item && item->path == device.path;
    });
    if (taken) continue;
    others += (others.empty() ? "" : ", ") + device.path;
    if (!device.systemName.empty()) others += " (" + device.systemName + ")";
  }
  return others.empty() ? "no device" : "no device; also found: " + others;
}

std::string portItemTip(int32_t commandId, const std::string& root) {
  return portItemTip(commandId, findSerialDevices(root));
}

bool isToneSource(int32_t id) {
  return std::ranges::find(ToneSourceIds, id) != std::end(ToneSourceIds);
}

const LevelPair* levelPairOf(int32_t id) {
  for (const LevelPair& pair : LevelPairs)
    if (pair.highId == id || pair.lowId == id) return &pair;
  return nullptr;
}
