// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/PortOpenFailure.h"

#include <cstdio>

#include "port/network/NetworkPort.h"

namespace {

// What went wrong with a network address, in the user's words.
const char* networkCause(const NetworkPort& network, NetworkFailure failure) {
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
      return "connection closed by the server";
    case NetworkFailure::RawPort:
      return "no RFC 2217 answer: is it a raw port? use tcp://";
    case NetworkFailure::Cancelled:
      return "cancelled";
    case NetworkFailure::None:
    case NetworkFailure::Other:
      break;
  }
  return network.systemText[0] != '\0' ? network.systemText : "network error";
}

}  // namespace

OpenFailure explainOpenFailure(const SerialPort& port) {
  if (!port.isRemote()) return explainLocalOpenFailure(port);
  OpenFailure failure;
  failure.cause = OpenFailureCause::Other;
  std::snprintf(failure.systemText, sizeof failure.systemText, "%s",
                networkCause(port.network(), static_cast<NetworkFailure>(port.openError)));
  return failure;
}
