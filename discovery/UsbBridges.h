// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The USB serial bridges that Linux lists in sysfs, and why one has no serial device: the
// adapter is plugged in, but "Com n" finds nothing. On Ubuntu and its kin brltty (the braille
// display driver) takes CH340, CP210x and FT232R chips from their serial driver, because some
// braille displays are built on them.

struct UsbBridge {
  std::string chip;     // "CH340"
  std::string article;  // "a" or "an", as the chip's name is spoken
  uint16_t vendor = 0;
  uint16_t product = 0;
  std::string serial;             // the USB serial number; "" when it has none
  std::vector<std::string> ttys;  // the serial devices bound to it ("<root>/dev/ttyUSB0")
  std::string driver;             // the kernel driver of its first bound interface; "" when none
};

enum class BridgeTrouble {
  None,           // it has its serial device
  TakenByBrltty,  // no serial device, and brltty runs or has a udev rule for the chip
  NoDriver,       // no kernel driver bound to any of its interfaces
  NoTty,          // a driver holds it (usbfs: a program), but no serial device came of it
};

// The known bridges plugged in under root, in their sysfs order; nullopt when root has no USB
// bus to look at (another system, or no /sys mounted).
std::optional<std::vector<UsbBridge>> findUsbBridges(const std::string& root);

// Why bridge has no serial device, as far as root shows it.
BridgeTrouble bridgeTrouble(const std::string& root, const UsbBridge& bridge);

// What keeps the serial device from a bridge with trouble, in a few words:
// "brltty (the braille display driver) has taken it".
std::string bridgeTroubleText(BridgeTrouble trouble, const UsbBridge& bridge);

// True when an active udev rule of brltty under root names the chip (rules folders in udev's
// order: a file in /etc/udev/rules.d, empty or linked to /dev/null, masks its namesake).
bool brlttyRuleCovers(const std::string& root, uint16_t vendor, uint16_t product);
