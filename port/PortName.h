// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "port/PortOpenFailure.h"
#include "port/network/NetworkAddress.h"

// The longest port name the program holds, its terminating NUL included: the longest network
// address ("rfc2217://", a host of 255 bytes, ":65535"), so that any legal host name with its
// port fits. A longer name is refused, never cut.
inline constexpr size_t PortNameCapacity = 272;
static_assert(PortNameCapacity >=
                  sizeof "rfc2217://" - 1 + sizeof NetworkAddress::host - 1 + sizeof ":65535",
              "every address the network port holds fits a port name");

// What a port name stands for when a job opens its port.
enum class PortKind {
  Device,   // a local serial device: device is its path ("" when "COMn" found none)
  Network,  // a serial server: address, and device the address as given
  Refused,  // nothing to open: refusal says why; always the last
};
// The kinds that have a transport: every kind before Refused.
inline constexpr size_t PortKindCount = static_cast<size_t>(PortKind::Refused);

struct ResolvedPort {
  PortKind kind = PortKind::Refused;
  char device[PortNameCapacity] = {};
  NetworkAddress address;
  OpenFailure refusal;
};

// What a port name says before any device is looked for: the name, or the device its
// $QUORVANE_COMn names, and whether that is a network address. refusal.cause is None when it can
// be opened; NameTooLong (with its length and variable) when either is too long to hold; Other
// with network BadAddress for a network scheme without a usable host:port. The one rule for the
// jobs' opens and the command line's options.
struct PortNameCheck {
  OpenFailure refusal;
  const char* given = "";  // the name, or what its variable names
  bool network = false;    // given is a valid network address, in address
  NetworkAddress address;
};
PortNameCheck checkPortName(const char* name);

// Resolves a port name once, as a job opens it: "COM1".."COM4" through $QUORVANE_COMn when set,
// else the n-th serial device found under root; a network address; any other name as a path.
// Refused as checkPortName refuses, and when the device found for a COM name under root is too
// long to hold.
ResolvedPort resolvePort(const char* name, const char* root = "/");

// True when a name of length bytes can be held; the same rule as resolvePort.
constexpr bool portNameFits(size_t length) {
  return length < PortNameCapacity;
}
