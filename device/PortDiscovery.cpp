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

namespace {

// $QUORVANE_COMn for number n, or nullptr when it is unset or empty.
const char* configuredDevice(int number) {
  char variable[] = "QUORVANE_COM0";
  variable[sizeof variable - 2] = static_cast<char>('0' + number);
  const char* configured = std::getenv(variable);
  return configured != nullptr && configured[0] != '\0' ? configured : nullptr;
}

}  // namespace

const char* configuredPortName(const char* portName) {
  const int number = comPortNumber(portName);
  return number == 0 ? nullptr : configuredDevice(number);
}

std::string portDevicePath(const char* portName, const std::vector<std::string>& found) {
#ifdef _WIN32
  (void)found;
  return portName;
#else
  const int number = comPortNumber(portName);
  if (number == 0) return portName;
  if (const char* configured = configuredDevice(number)) return configured;
  return static_cast<size_t>(number) <= found.size() ? found[number - 1] : std::string();
#endif
}

std::string portDevicePath(const char* portName, const std::string& root) {
#ifdef _WIN32
  (void)root;
  return portName;
#else
  const int number = comPortNumber(portName);
  // Searched only when the n-th device found is the answer.
  const bool searches = number != 0 && configuredDevice(number) == nullptr;
  return portDevicePath(portName, searches ? findSerialDevices(root) : std::vector<std::string>());
#endif
}
