// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// Which device each of the ports "COM1" to "COM4" stands for. Every call looks afresh, so an
// adapter plugged in or pulled since the last call counts.

// The port names the window and quorvane-cli offer.
inline constexpr std::array<const char*, 4> ComPortNames = {"COM1", "COM2", "COM3", "COM4"};

// How the letters of a COM name may be written: "COM" only, or also "com", "Com".
enum class ComLetters { Upper, AnyCase };
// True for "COM" and one or more digits ("COM10", "COM01", "COM0"). Every COM name of the program
// is recognised here.
bool isComName(const char* name, ComLetters letters = ComLetters::Upper);
// n for such a name in upper case ("COM10": 10), else 0.
unsigned long comNumber(const char* name);
// 1 to 4 for "COM1" to "COM4" exactly, else 0.
int comPortNumber(const char* portName);
// Whether a COM name other than "COM1" to "COM4" ("COM7", "com1") opens a port: on Windows each
// is a port of its own; on Linux and macOS only those four stand for devices.
bool everyComNameIsAPort();
// The variable that names a COM port's device outright: "QUORVANE_COM1" for "COM1"; "" for a
// name that is no COM port.
std::string comPortVariable(const char* portName);
// The device $QUORVANE_COMn names for "COMn", or nullptr when it is unset or empty. The one
// reader of the variables: a job reads it once, when its port name is resolved.
const char* configuredComDevice(const char* portName);

// A serial device found: what opens it ("/dev/ttyUSB0", "COM7"), and the system's own name for
// it where there is one ("\Device\VCP0"), else "".
struct SerialDevice {
  std::string path;
  std::string systemName;
  // What a port that stands for it shows: the system's name where there is one, else the path.
  const std::string& shownName() const { return systemName.empty() ? path : systemName; }
  bool operator==(const SerialDevice&) const = default;
};

// The serial devices found under root, in the order "COM1".."COM4" take them; on Windows the
// system's list of serial ports. Root "/" is the running system's, which $QUORVANE_DEVICE_ROOT
// moves.
std::vector<SerialDevice> findSerialDevices(const std::string& root = "/");
// The device a COM port stands for among those found (on Linux and macOS $QUORVANE_COMn when
// set, else the n-th device found; on Windows the port itself when the system lists it);
// nullopt for none and for names that are no COM port.
std::optional<SerialDevice> portDevice(const char* portName,
                                       const std::vector<SerialDevice>& found);
// The path a port name opens now, given what its variable names (configured, nullptr when
// unset): that device, else the one "COM1".."COM4" stand for ("" when none); any other name as
// it stands. On Windows every name stands as it is.
std::string portDevicePath(const char* portName, const char* configured,
                           const std::string& root = "/");

// What the systems' own discovery files build on. They build everywhere, so each runs in the
// tests over a fake tree or a fake registry.
//
// Linux: USB and ACM adapters first, by their /dev/serial/by-id name (stable across replugging;
// by kernel name where udev made no such link), then the UARTs with hardware behind them.
std::vector<std::string> findLinuxSerialDevices(const std::string& root);
// macOS: the /dev/cu.* call-out devices, USB adapters first.
std::vector<std::string> findMacSerialDevices(const std::string& root);
// Linux and macOS: $QUORVANE_COMn for "COMn" when set, else the n-th device found.
std::optional<SerialDevice> posixPortDevice(const char* portName,
                                            const std::vector<SerialDevice>& found);

// One value of the registry's list of serial ports (HARDWARE\DEVICEMAP\SERIALCOMM): the
// system's device name and the port it has ("\Device\VCP0", "COM7").
struct SerialCommEntry {
  std::string deviceName;
  std::string portName;
};
// Windows: the ports of the list by their number (COM3 before COM10), each with its device name.
std::vector<SerialDevice> findWindowsSerialDevices(const std::vector<SerialCommEntry>& list);
// Windows: "COMn" itself, with its device name, when the system lists it.
std::optional<SerialDevice> windowsPortDevice(const char* portName,
                                              const std::vector<SerialDevice>& found);
