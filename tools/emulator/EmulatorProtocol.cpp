// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/emulator/EmulatorProtocol.h"

#include "diagnostics/HexDigits.h"

namespace {

// The value of one hex digit, -1 for anything else. Both cases, as firmware parsers often are.
int hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// The byte written as two hex digits at text[0] and text[1], -1 when they are not hex digits.
int hexByte(std::string_view text) {
  const int high = hexDigit(text[0]);
  const int low = hexDigit(text[1]);
  return (high < 0 || low < 0) ? -1 : high * 16 + low;
}

std::string twoHexDigits(uint8_t value) {
  char digits[2];
  putHexDigits(value, 2, digits);
  return {digits, sizeof digits};
}

bool isPlainCommand(std::string_view line) {
  static constexpr std::string_view plain[] = {"RB",      "CALL",  "CW",    "RESET",
                                               "PTTAUTO", "PTTON", "PTTOFF"};
  for (std::string_view command : plain) {
    if (line == command) return true;
  }
  return false;
}

// "?AA" -> "?AA=VV", the value at characters 4 and 5.
std::string answerRead(std::string_view line, const std::array<uint8_t, 256>& eeprom,
                       const EmulatorFaults& faults) {
  const int address = hexByte(line.substr(1, 2));
  if (address < 0 || faults.errorAddresses.contains(address)) return "ERROR";
  const std::string value = faults.noHexDigits ? "--" : twoHexDigits(eeprom[address]);
  return std::string(line) + "=" + value;
}

// "!AA=VV" stores VV at AA.
std::string answerWrite(std::string_view line, std::array<uint8_t, 256>& eeprom,
                        const EmulatorFaults& faults) {
  const int address = hexByte(line.substr(1, 2));
  const int value = hexByte(line.substr(4, 2));
  if (address < 0 || value < 0 || line[3] != '=') return "ERROR";
  if (faults.errorAddresses.contains(address)) return "ERROR";
  eeprom[address] = static_cast<uint8_t>(value);
  return "OK";
}

}  // namespace

std::string answerCommand(std::string_view line, const std::string& versionLine,
                          std::array<uint8_t, 256>& eeprom, const EmulatorFaults& faults) {
  if (line == "VERSION") return versionLine;
  if (isPlainCommand(line)) return "OK";
  if (line.size() == 3 && line[0] == '?') return answerRead(line, eeprom, faults);
  if (line.size() == 6 && line[0] == '!') return answerWrite(line, eeprom, faults);
  return "ERROR";
}

std::string frameReply(std::string_view line, const EmulatorFaults& faults) {
  std::string bytes = faults.noise;
  bytes += line;
  if (faults.overlongReplies) bytes.append(OverlongPadding, 'X');
  bytes += "\r\n";
  bytes += faults.trailingNoise;
  return bytes;
}
