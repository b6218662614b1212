#pragma once

#include <cstdint>

#include "device/LineChannel.h"

// The controller firmware's line protocol: one command line, one reply line per operation.
class ControllerLink : public LineChannel {
 public:
  int32_t open(const char* portName) { return LineChannel::open(portName); }
  void close() { LineChannel::close(); }

  // 0 = reply begins "VERSI", 1 = other reply, 2 = "ERROR", 3 = no reply. reply holds 20 bytes.
  int32_t queryVersion(char* reply);
  // The byte's value from reply characters 4 and 5; 1 = "ERROR"; 0 = no reply or bad address.
  int32_t readEepromByte(int32_t address);
  // As readEepromByte, but tells a failed read apart: false on no reply, an "ERROR" reply, a bad
  // address, or a reply whose characters 4 and 5 are not two upper-case hex digits.
  bool readEepromByteChecked(int32_t address, uint8_t& value);
  // 0 = "OK", 1 = "ERROR", 2 = bad address or value (nothing sent) or other reply, 3 = no reply.
  int32_t writeEepromByte(int32_t address, int32_t value);

  // 0 = "OK", 1 = other reply, 2 = "ERROR", 3 = no reply.
  int32_t testRogerBeep();
  int32_t testCall();
  int32_t testCw();
  int32_t resetController();
  int32_t setPttAuto();
  int32_t setPttOn();
  int32_t setPttOff();
};
