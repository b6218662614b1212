#include "session/SessionCommands.h"

#include <algorithm>

#include "device/PortDiscovery.h"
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
    {CommandId::PortCom1, "COM1"},
    {CommandId::PortCom2, "COM2"},
    {CommandId::PortCom3, "COM3"},
    {CommandId::PortCom4, "COM4"},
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

std::string portItemTip(int32_t commandId, const std::vector<std::string>& found) {
  const PortCommand* port = portCommandOf(commandId);
  if (!port) return {};
  const std::string device = portDevicePath(port->portName, found);
  return device.empty() ? "no device" : device;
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
