#pragma once

#include <string>
#include <vector>

// Which device each of the ports "COM1" to "COM4" stands for. Every call looks afresh, so an
// adapter plugged in or pulled since the last call counts.

// The serial devices found under root, in the order "COM1".."COM4" take them.
std::vector<std::string> findSerialDevices(const std::string& root = "/");
// The device a port name stands for now: $QUORVANE_COMn for "COM1".."COM4" when set, else the
// n-th device found, else "" (no device); any other name as it stands. On Windows every name
// stands as it is.
std::string portDevicePath(const char* portName, const std::string& root = "/");
// The same from the devices a findSerialDevices call found: one search for several names.
std::string portDevicePath(const char* portName, const std::vector<std::string>& found);

// $QUORVANE_COMn for "COM1".."COM4" when it is set and not empty, on every system; else nullptr.
const char* configuredPortName(const char* portName);

// 1 to 4 for "COM1" to "COM4" exactly, else 0.
int comPortNumber(const char* portName);

// One search per system; findSerialDevices uses the one of the system it was built for. They
// build everywhere, so each runs in the tests over a fake tree.
//
// Linux: USB and ACM adapters first, by their /dev/serial/by-id name (stable across replugging;
// by kernel name where udev made no such link), then the UARTs with hardware behind them.
std::vector<std::string> findLinuxSerialDevices(const std::string& root);
// macOS: the /dev/cu.* call-out devices, USB adapters first.
std::vector<std::string> findMacSerialDevices(const std::string& root);
// Windows: "COM1" to "COM4", which the system resolves itself.
std::vector<std::string> findWindowsSerialDevices();
