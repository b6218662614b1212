// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "link/LineChannel.h"

// The results of queryVersion.
enum class VersionResult : int32_t {
  VersionReply = 0,  // the reply begins "VERSI"
  OtherReply = 1,
  ErrorReply = 2,  // the reply begins "ERROR"
  NoReply = 3,
};

// The results of the seven plain commands.
enum class CommandResult : int32_t {
  Ok = 0,  // the reply begins "OK"
  OtherReply = 1,
  ErrorReply = 2,  // the reply begins "ERROR"
  NoReply = 3,
};

// The results of writeEepromByte: 1 and 2 are the other way round from the plain commands.
enum class WriteResult : int32_t {
  Ok = 0,                   // the reply begins "OK"
  ErrorReply = 1,           // the reply begins "ERROR"
  RefusedOrOtherReply = 2,  // address or value outside 0 to 255 (nothing sent), or another reply
  NoReply = 3,
};

// The controller firmware's line protocol: one command line, one reply line per operation.
class ControllerLink : public LineChannel {
 public:
  int32_t open(const char* portName) { return LineChannel::open(portName); }
  void close() { LineChannel::close(); }

  // reply holds 20 bytes: the reply line afterwards, the empty text after no reply.
  VersionResult queryVersion(char* reply);
  // The byte's value from reply characters 4 and 5; 1 = "ERROR"; 0 = no reply or bad address.
  int32_t readEepromByte(int32_t address);
  // As readEepromByte, but tells a failed read apart: false on no reply, an "ERROR" reply, a bad
  // address, or a reply whose characters 4 and 5 are not two upper-case hex digits.
  bool readEepromByteChecked(int32_t address, uint8_t& value);
  WriteResult writeEepromByte(int32_t address, int32_t value);

  CommandResult testRogerBeep();
  CommandResult testCall();
  CommandResult testCw();
  CommandResult resetController();
  CommandResult setPttAuto();
  CommandResult setPttOn();
  CommandResult setPttOff();
};
