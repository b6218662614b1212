// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// A port name that stands for a serial server on the network instead of a local device:
// "rfc2217://host:port" (telnet with the line settings carried across) or "tcp://host:port"
// (raw bytes; the server's line is set already). An IPv6 host goes in brackets: [::1].
enum class NetworkScheme { Rfc2217, Tcp };

struct NetworkAddress {
  NetworkScheme scheme = NetworkScheme::Tcp;
  char host[256] = {};  // without the brackets of an IPv6 literal
  char port[6] = {};    // decimal, 1 to 65535
};

enum class AddressParse {
  NotNetwork,  // no network scheme: a device name
  Valid,
  Malformed,  // a network scheme, but no usable host:port behind it
};

AddressParse parseNetworkAddress(const char* name, NetworkAddress& address);
