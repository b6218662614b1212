// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/PortOpenFailure.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "discovery/SystemTree.h"
#include "port/network/NetworkPort.h"

namespace {

// What went wrong with a network address, in the user's words; nullptr for none of its own.
const char* networkCause(NetworkFailure failure) {
  switch (failure) {
    case NetworkFailure::BadAddress:
      return "not an address of the form rfc2217://host:port or tcp://host:port";
    case NetworkFailure::NameNotFound:
      return "name not found";
    case NetworkFailure::Refused:
      return "connection refused";
    case NetworkFailure::NoRoute:
      return "no route to host";
    case NetworkFailure::TimedOut:
      return "timed out";
    case NetworkFailure::NoComPort:
      return "the server does not set the line (no RFC 2217; use tcp://)";
    case NetworkFailure::LineNotSet:
      return "the server did not set 4800 8N1";
    case NetworkFailure::Closed:
      return "the server closed the connection: is the port in use by another client?";
    case NetworkFailure::RawPort:
      return "no RFC 2217 answer: is it a raw port? use tcp://";
    case NetworkFailure::Cancelled:
      return "cancelled";
    case NetworkFailure::None:
    case NetworkFailure::Other:
      break;
  }
  return nullptr;
}

// The first adapter plugged in that has no serial device, and why; none when there is none (or
// no USB bus to look at).
TakenAdapter findTakenAdapter(const char* root) {
  TakenAdapter taken;
  const std::optional<std::vector<UsbBridge>> bridges = findUsbBridges(root);
  if (!bridges) return taken;
  for (const UsbBridge& bridge : *bridges) {
    const BridgeTrouble trouble = bridgeTrouble(root, bridge);
    if (trouble == BridgeTrouble::None) continue;
    taken.trouble = trouble;
    std::snprintf(taken.chip, sizeof taken.chip, "%s", bridge.chip.c_str());
    std::snprintf(taken.article, sizeof taken.article, "%s", bridge.article.c_str());
    std::snprintf(taken.driver, sizeof taken.driver, "%s", bridge.driver.c_str());
    break;
  }
  return taken;
}

}  // namespace

void probeOpenFailure(OpenFailure& failure, const char* devicePath, const char* root) {
  if (failure.cause == OpenFailureCause::NoDevice && devicePath[0] == '\0') {
    failure.takenAdapter = findTakenAdapter(root);
  } else if (failure.cause == OpenFailureCause::InUse) {
    failure.modemManagerProbing = mayBeModemManagerProbe(root, devicePath, std::time(nullptr));
  }
}

OpenFailure networkOpenFailure(NetworkFailure network, const char* systemText) {
  OpenFailure failure;
  failure.cause = OpenFailureCause::Other;
  failure.network = network;
  const char* cause = networkCause(network);
  if (cause == nullptr) cause = systemText[0] != '\0' ? systemText : "network error";
  std::snprintf(failure.systemText, sizeof failure.systemText, "%s", cause);
  return failure;
}
