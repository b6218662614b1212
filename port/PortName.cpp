// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/PortName.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "discovery/PortDiscovery.h"
#include "port/network/NetworkPort.h"

namespace {

ResolvedPort tooLong(size_t length, const std::string& variable) {
  ResolvedPort refused;
  refused.refusal.cause = OpenFailureCause::NameTooLong;
  refused.refusal.nameLength = length;
  std::snprintf(refused.refusal.nameVariable, sizeof refused.refusal.nameVariable, "%s",
                variable.c_str());
  return refused;
}

}  // namespace

ResolvedPort resolvePort(const char* name, const char* root) {
  const size_t nameLength = std::strlen(name);
  if (!portNameFits(nameLength)) return tooLong(nameLength, "");
  const char* configured = configuredComDevice(name);
  if (configured != nullptr && !portNameFits(std::strlen(configured))) {
    return tooLong(std::strlen(configured), comPortVariable(name));
  }
  const char* given = configured != nullptr ? configured : name;
  ResolvedPort resolved;
  switch (parseNetworkAddress(given, resolved.address)) {
    case AddressParse::Valid:
      resolved.kind = PortKind::Network;
      std::snprintf(resolved.device, sizeof resolved.device, "%s", given);
      return resolved;
    case AddressParse::Malformed:
      resolved.refusal = networkOpenFailure(NetworkFailure::BadAddress, "");
      std::snprintf(resolved.device, sizeof resolved.device, "%s", given);
      return resolved;
    case AddressParse::NotNetwork:
      break;
  }
  const std::string device = portDevicePath(name, configured, root);
  // A device found under a long tree root may outgrow the name that stands for it.
  if (!portNameFits(device.size())) return tooLong(device.size(), comPortVariable(name));
  resolved.kind = PortKind::Device;
  std::memcpy(resolved.device, device.c_str(), device.size() + 1);
  return resolved;
}
