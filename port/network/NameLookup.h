// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

#include "port/network/SocketSystem.h"

// The stream addresses of host and the decimal port, from the system's resolver (its hosts file,
// name servers and search rules), within deadline: a name server that never answers costs the
// open's bound, not the resolver's own 10 s a server. Gives up within AbandonCheckMs once
// cancelled is raised. nullptr with error on failure; else free the list with freeaddrinfo.
addrinfo* lookUpName(const char* host, const char* port,
                     std::chrono::steady_clock::time_point deadline, const CancelFlag& cancelled,
                     SocketError& error);
