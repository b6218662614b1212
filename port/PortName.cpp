// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/PortName.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "discovery/PortDiscovery.h"
#include "port/network/NetworkPort.h"

namespace {

OpenFailure tooLong(size_t length, const std::string& variable) {
  OpenFailure refusal;
  refusal.cause = OpenFailureCause::NameTooLong;
  refusal.nameLength = length;
  std::snprintf(refusal.nameVariable, sizeof refusal.nameVariable, "%s", variable.c_str());
  return refusal;
}

}  // namespace

PortNameCheck checkPortName(const char* name) {
  PortNameCheck check;
  check.given = name;
  const size_t nameLength = std::strlen(name);
  if (!portNameFits(nameLength)) {
    check.refusal = tooLong(nameLength, "");
    return check;
  }
  const char* configured = configuredComDevice(name);
  if (configured != nullptr && !portNameFits(std::strlen(configured))) {
    check.refusal = tooLong(std::strlen(configured), comPortVariable(name));
    return check;
  }
  if (configured != nullptr) check.given = configured;
  switch (parseNetworkAddress(check.given, check.address)) {
    case AddressParse::Valid:
      check.network = true;
      break;
    case AddressParse::Malformed:
      check.refusal = networkOpenFailure(NetworkFailure::BadAddress, "");
      break;
    case AddressParse::NotNetwork:
      break;
  }
  return check;
}

ResolvedPort resolvePort(const char* name, const char* root) {
  const PortNameCheck check = checkPortName(name);
  ResolvedPort resolved;
  resolved.refusal = check.refusal;
  if (check.refusal.cause == OpenFailureCause::NameTooLong) return resolved;
  // The address as given, also when it is refused: the failure names it.
  std::snprintf(resolved.device, sizeof resolved.device, "%s", check.given);
  if (check.refusal.cause != OpenFailureCause::None) return resolved;
  if (check.network) {
    resolved.kind = PortKind::Network;
    resolved.address = check.address;
    return resolved;
  }
  const char* configured = check.given != name ? check.given : nullptr;
  const std::string device = portDevicePath(name, configured, root);
  // A device found under a long tree root may outgrow the name that stands for it.
  if (!portNameFits(device.size())) {
    resolved.refusal = tooLong(device.size(), comPortVariable(name));
    resolved.device[0] = '\0';
    return resolved;
  }
  resolved.kind = PortKind::Device;
  std::memcpy(resolved.device, device.c_str(), device.size() + 1);
  return resolved;
}
