#include "device/ControllerLink.h"

#include <cstring>

#include "device/SupportedVersions.h"

namespace {

constexpr int32_t ByteReplySize = 10;
constexpr int32_t CommandReplySize = 12;
constexpr int32_t VersionReplySize = 20;

bool inByteRange(int32_t n) {
  return n >= 0 && n <= 255;
}

// Two upper-case hex digits, most significant first.
char* putHexPair(char* out, int32_t n) {
  static const char Digits[] = "0123456789ABCDEF";
  out[0] = Digits[(n >> 4) & 0xF];
  out[1] = Digits[n & 0xF];
  return out + 2;
}

bool beginsWith(const char* reply, const char* prefix) {
  return std::strncmp(reply, prefix, std::strlen(prefix)) == 0;
}

bool isUpperHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// 0 = "OK", 1 = other reply, 2 = "ERROR", 3 = no reply: the plain commands' results.
int32_t judgePlainReply(int32_t received, const char* reply) {
  if (received != 0) return 3;
  if (beginsWith(reply, "OK")) return 0;
  if (beginsWith(reply, "ERROR")) return 2;
  return 1;
}

}  // namespace

int32_t ControllerLink::queryVersion(char* reply) {
  std::strcpy(reply, "VERSION");
  sendLine(reply);
  if (receiveLine(reply, VersionReplySize) != 0) return 3;
  if (beginsWith(reply, "VERSI")) return 0;
  if (beginsWith(reply, "ERROR")) return 2;
  return 1;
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

int32_t ControllerLink::writeEepromByte(int32_t address, int32_t value) {
  if (!inByteRange(address) || !inByteRange(value)) return 2;
  char buffer[ByteReplySize] = {};
  char* end = putHexPair(buffer + 1, address);
  buffer[0] = '!';
  *end = '=';
  putHexPair(end + 1, value);
  sendLine(buffer);
  if (receiveLine(buffer, ByteReplySize) != 0) return 3;
  if (beginsWith(buffer, "OK")) return 0;
  if (beginsWith(buffer, "ERROR")) return 1;
  return 2;
}

namespace {

int32_t plainCommand(ControllerLink& link, const char* command) {
  char buffer[CommandReplySize] = {};
  std::strcpy(buffer, command);
  link.sendLine(buffer);
  int32_t received = link.receiveLine(buffer, CommandReplySize);
  return judgePlainReply(received, buffer);
}

}  // namespace

int32_t ControllerLink::testRogerBeep() {
  return plainCommand(*this, "RB");
}
int32_t ControllerLink::testCall() {
  return plainCommand(*this, "CALL");
}
int32_t ControllerLink::testCw() {
  return plainCommand(*this, "CW");
}
int32_t ControllerLink::resetController() {
  return plainCommand(*this, "RESET");
}
int32_t ControllerLink::setPttAuto() {
  return plainCommand(*this, "PTTAUTO");
}
int32_t ControllerLink::setPttOn() {
  return plainCommand(*this, "PTTON");
}
int32_t ControllerLink::setPttOff() {
  return plainCommand(*this, "PTTOFF");
}
