#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Faults the emulator can play. All off by default.
struct EmulatorFaults {
  bool silent = false;               // answer nothing
  int32_t silentAfter = -1;          // answer this many commands, then nothing (-1: never)
  std::set<int32_t> errorAddresses;  // reads and writes of these addresses answer "ERROR"
  bool noHexDigits = false;          // read replies carry no hex digits at characters 4 and 5
  std::string noise;                 // bytes sent before every reply
  bool overlongReplies = false;      // every reply padded far beyond any reply buffer
};

struct EmulatorConfig {
  std::string versionLine = "VERSION 2.3.1";
  std::array<uint8_t, 256> eeprom = realisticEeprom();
  bool paced = false;  // both directions at the wire speed of 4800 baud 8N1
  EmulatorFaults faults;

  // A plausible repeater configuration in the first 52 bytes, the rest 0xFF.
  static std::array<uint8_t, 256> realisticEeprom();
};

// Plays the repeater controller on the master side of a pseudo-terminal. The program opens the
// slave side (devicePath) as its serial port, as often as it likes.
class ControllerEmulator {
 public:
  explicit ControllerEmulator(EmulatorConfig config = {});
  ~ControllerEmulator();
  ControllerEmulator(const ControllerEmulator&) = delete;
  ControllerEmulator& operator=(const ControllerEmulator&) = delete;

  // Opens the pseudo-terminal and starts serving on a thread; false when it cannot.
  bool start();
  void stop();
  const std::string& devicePath() const { return slavePath; }

  void setFaults(const EmulatorFaults& faults);
  void setPaced(bool paced);
  void setVersionLine(const std::string& line);
  // Every command line received, without its line end, oldest first.
  std::vector<std::string> commandLog() const;
  void clearLog();
  std::array<uint8_t, 256> eeprom() const;
  void setEeprom(const std::array<uint8_t, 256>& bytes);
  // The cable pulled: closes both sides of the pseudo-terminal, so the program's reads fail and
  // the device path goes away. start() again plugs in a new one (with a new path).
  void pullCable();

 private:
  void serve();
  // ... the rest is the emulator's own
  EmulatorConfig config;
  mutable std::mutex mutex;
  std::vector<std::string> log;
  int masterFd = -1;
  int slaveFd = -1;
  std::string slavePath;
  std::thread thread;
};
