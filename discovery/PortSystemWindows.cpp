// SPDX-License-Identifier: GPL-3.0-or-later
// The port search of Windows: the system's list of serial ports in the registry. The system
// itself resolves "COMn" when the port opens.

#include <windows.h>

#include <string>
#include <vector>

#include "discovery/PortDiscovery.h"

namespace {

// The values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM; none when the key cannot be read (no
// serial port at all: Windows makes the key with the first one).
std::vector<SerialCommEntry> readSerialComm() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return {};
  }
  std::vector<SerialCommEntry> list;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    char data[256];
    DWORD dataLength = sizeof data - 1;  // room for the end the system need not store
    DWORD type = REG_NONE;
    const LONG result = RegEnumValueA(key, index, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataLength);
    if (result == ERROR_MORE_DATA) continue;  // too long for a port name
    if (result != ERROR_SUCCESS) break;       // ERROR_NO_MORE_ITEMS, or the key is gone
    if (type != REG_SZ) continue;
    data[dataLength] = '\0';
    list.push_back({std::string(name, nameLength), data});
  }
  RegCloseKey(key);
  return list;
}

}  // namespace

bool everyComNameIsAPort() {
  return true;
}

std::vector<SerialDevice> findSerialDevices(const std::string& root) {
  (void)root;
  return findWindowsSerialDevices(readSerialComm());
}

std::optional<SerialDevice> portDevice(const char* portName,
                                       const std::vector<SerialDevice>& found) {
  return windowsPortDevice(portName, found);
}

std::string portDevicePath(const char* portName, const char* configured, const std::string& root) {
  (void)configured;  // the variable counts only for a network address, which opens no device
  (void)root;
  return portName;
}
