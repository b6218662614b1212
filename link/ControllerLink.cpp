// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ControllerLink.h"

#include <cstring>

#include "diagnostics/HexDigits.h"
#include "link/SupportedVersions.h"

namespace {

constexpr int32_t ByteReplySize = 10;
constexpr int32_t CommandReplySize = 12;
constexpr int32_t VersionReplySize = 20;

bool inByteRange(int32_t n) {
  return n >= 0 && n <= 255;
}

// Two upper-case hex digits of a number already checked to lie in 0 to 255.
char* putHexPair(char* out, int32_t n) {
  return putHexDigits(static_cast<uint32_t>(n), 2, out);
}

bool beginsWith(const char* reply, const char* prefix) {
  return std::strncmp(reply, prefix, std::strlen(prefix)) == 0;
}

bool isUpperHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

CommandResult judgePlainReply(int32_t received, const char* reply) {
  if (received != 0) return CommandResult::NoReply;
  if (beginsWith(reply, "OK")) return CommandResult::Ok;
  if (beginsWith(reply, "ERROR")) return CommandResult::ErrorReply;
  return CommandResult::OtherReply;
}

}  // namespace

VersionResult ControllerLink::queryVersion(char* reply) {
  std::strcpy(reply, "VERSION");
  sendLine(reply);
  if (receiveLine(reply, VersionReplySize) != 0) return VersionResult::NoReply;
  if (beginsWith(reply, "VERSI")) return VersionResult::VersionReply;
  if (beginsWith(reply, "ERROR")) return VersionResult::ErrorReply;
  return VersionResult::OtherReply;
}

namespace {

// Sends "?" and the address, reads the reply into buffer; false when no reply came. The buffer is
// cleared first: a short reply leaves zeros at the positions the value is read from.
bool exchangeByteRead(ControllerLink& link, int32_t address, char (&buffer)[ByteReplySize]) {
  std::memset(buffer, 0, sizeof buffer);
  buffer[0] = '?';
  putHexPair(buffer + 1, address);
  link.sendLine(buffer);
  return link.receiveLine(buffer, ByteReplySize) == 0;
}

}  // namespace

int32_t ControllerLink::readEepromByte(int32_t address) {
  if (!inByteRange(address)) return 0;
  char buffer[ByteReplySize];
  if (!exchangeByteRead(*this, address, buffer)) return 0;
  if (beginsWith(buffer, "ERROR")) return 1;
  return hexPairValue(buffer[4], buffer[5]);
}

bool ControllerLink::readEepromByteChecked(int32_t address, uint8_t& value) {
  if (!inByteRange(address)) return false;
  char buffer[ByteReplySize];
  if (!exchangeByteRead(*this, address, buffer)) return false;
  if (beginsWith(buffer, "ERROR")) return false;
  if (!isUpperHexDigit(buffer[4]) || !isUpperHexDigit(buffer[5])) return false;
  value = static_cast<uint8_t>(hexPairValue(buffer[4], buffer[5]));
  return true;
}

WriteResult ControllerLink::writeEepromByte(int32_t address, int32_t value) {
  if (!inByteRange(address) || !inByteRange(value)) return WriteResult::RefusedOrOtherReply;
  char buffer[ByteReplySize] = {};
  char* end = putHexPair(buffer + 1, address);
  buffer[0] = '!';
  *end = '=';
  putHexPair(end + 1, value);
  sendLine(buffer);
  if (receiveLine(buffer, ByteReplySize) != 0) return WriteResult::NoReply;
  if (beginsWith(buffer, "OK")) return WriteResult::Ok;
  if (beginsWith(buffer, "ERROR")) return WriteResult::ErrorReply;
  return WriteResult::RefusedOrOtherReply;
}

namespace {

CommandResult plainCommand(ControllerLink& link, const char* command) {
  char buffer[CommandReplySize] = {};
  std::strcpy(buffer, command);
  // Each of these changes the board's state: its OK is worth the wait of a slow server.
  link.expectLateReply();
  link.sendLine(buffer);
  int32_t received = link.receiveLine(buffer, CommandReplySize);
  return judgePlainReply(received, buffer);
}

}  // namespace

CommandResult ControllerLink::testRogerBeep() {
  return plainCommand(*this, "RB");
}
CommandResult ControllerLink::testCall() {
  return plainCommand(*this, "CALL");
}
CommandResult ControllerLink::testCw() {
  return plainCommand(*this, "CW");
}
CommandResult ControllerLink::resetController() {
  return plainCommand(*this, "RESET");
}
CommandResult ControllerLink::setPttAuto() {
  return plainCommand(*this, "PTTAUTO");
}
CommandResult ControllerLink::setPttOn() {
  return plainCommand(*this, "PTTON");
}
CommandResult ControllerLink::setPttOff() {
  return plainCommand(*this, "PTTOFF");
}
