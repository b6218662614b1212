#include "device/PortDiscovery.h"

#include <cstdlib>
#include <cstring>

int comPortNumber(const char* portName) {
  if (std::strncmp(portName, "COM", 3) != 0 || portName[3] < '1' || portName[3] > '4' ||
      portName[4] != '\0') {
    return 0;
  }
  return portName[3] - '0';
}

std::vector<std::string> findWindowsSerialDevices() {
  return {"COM1", "COM2", "COM3", "COM4"};
}

std::vector<std::string> findSerialDevices(const std::string& root) {
#if defined(_WIN32)
  (void)root;
  return findWindowsSerialDevices();
#elif defined(__APPLE__)
  return findMacSerialDevices(root);
#else
  return findLinuxSerialDevices(root);
#endif
}

std::string portDevicePath(const char* portName, const std::string& root) {
#ifdef _WIN32
  (void)root;
  return portName;
#else
  const int number = comPortNumber(portName);
  if (number == 0) return portName;
  char variable[] = "QUORVANE_COM0";
  variable[sizeof variable - 2] = static_cast<char>('0' + number);
  const char* configured = std::getenv(variable);
  if (configured != nullptr && configured[0] != '\0') return configured;
  std::vector<std::string> devices = findSerialDevices(root);
  return static_cast<size_t>(number) <= devices.size() ? devices[number - 1] : std::string();
#endif
}
