// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <span>

#include "port/network/Socket.h"

// What each system does its own way, below Socket.cpp: one file per system implements it.

// Winsock is started once for the process; elsewhere there is nothing to start.
bool startSockets();

// A non-blocking stream socket for candidate whose connect has begun (or already ended);
// NoSocket with the system's code on failure.
SocketHandle beginConnect(const addrinfo& candidate, long& code);
// Waits up to timeoutMs for the connect begun on socket to end. Ready: it ended, code 0 when it
// connected, else the system's code.
SocketWait waitConnect(SocketHandle socket, int32_t timeoutMs, long& code);
// No Nagle on the connected socket (a command line is a few bytes), and quick ACKs where the
// system offers them.
void tuneConnected(SocketHandle socket);

struct SystemErrorClass {
  long code;
  SocketFailure failure;
};
// The system's codes that mean one of our failures; every other code is SocketFailure::Other.
std::span<const SystemErrorClass> systemErrorClasses();
// The system's own words for code.
void describeSystemError(long code, char* text, size_t capacity);
// A failed getaddrinfo, in error.
void keepLookupError(SocketError& error, int code);

// The same for every system: failure, code and words.
void keepSocketError(SocketError& error, long code);
