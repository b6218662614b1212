// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/emulator/ControllerEmulator.h"

namespace {

void putU16(std::array<uint8_t, 256>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void putU32(std::array<uint8_t, 256>& bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void putText(std::array<uint8_t, 256>& bytes, size_t offset, size_t length, const char* text) {
  for (size_t i = 0; i < length; ++i) {
    bytes[offset + i] = static_cast<uint8_t>(*text);
    if (*text != '\0') ++text;  // past the text's end the field holds 0
  }
}

}  // namespace

// Times in tenths of a second; multi-byte values little-endian. Untouched EEPROM reads 0xFF.
std::array<uint8_t, 256> EmulatorConfig::realisticEeprom() {
  std::array<uint8_t, 256> bytes;
  bytes.fill(0xFF);
  bytes[0] = 0x00;
  putU16(bytes, 1, 1800);  // time-out: 3 minutes
  putU16(bytes, 3, 6000);  // announcement repeat time: 10 minutes
  putU16(bytes, 5, 300);   // announcement control time
  putU16(bytes, 7, 100);   // announcement time
  bytes[9] = 20;           // time until announcement
  bytes[10] = 5;           // events until announcement
  bytes[11] = 5;           // time until RogerBeep
  putU16(bytes, 12, 30);   // PTT release delay
  bytes[14] = 193;         // RogerBeep half-period (H): 8 MHz / (62 * 128) = 1008 Hz
  bytes[15] = 3;           // RogerBeep control (P): divisor 128
  putU16(bytes, 16, 200);  // RogerBeep half-periods (N): 99 ms
  bytes[18] = 0x0F;        // every level active High
  bytes[19] = 10;          // start delay
  putU16(bytes, 20, 50);   // squelch open without delay
  bytes[22] = 3;           // minimum time squelch open
  bytes[23] = 0x2B;        // 1750 Hz, announcement, DTMF, announcement at PTT release
  putText(bytes, 24, 4, "1234");
  bytes[28] = 50;          // DTMF time-out per character
  putU16(bytes, 29, 600);  // DTMF time-out after a wrong entry
  bytes[31] = 0;           // port pins PB3 to PB5 unused
  putText(bytes, 32, 9, "DB0XYZ");
  bytes[41] = 200;             // time until the Morse identifier
  putU16(bytes, 42, 20);       // Morse time until PTT off
  bytes[44] = 180;             // Morse-beep half-period (H): 8 MHz / (75 * 128) = 833 Hz
  bytes[45] = 3;               // Morse-beep control (P): divisor 128
  putU16(bytes, 46, 50);       // Morse dot length in half-periods (N): 30 ms
  putU32(bytes, 48, 8000000);  // crystal frequency in Hz
  return bytes;
}
