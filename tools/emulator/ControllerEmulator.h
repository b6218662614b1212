// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Faults the emulator can play. All off by default.
struct EmulatorFaults {
  bool silent = false;               // answer nothing
  int32_t silentAfter = -1;          // answer this many commands, then nothing (-1: never)
  bool takesLastSilently = false;    // with silentAfter: carry out the next one, its reply lost
  std::set<int32_t> errorAddresses;  // reads and writes of these addresses answer "ERROR"
  bool noHexDigits = false;          // read replies carry no hex digits at characters 4 and 5
  std::string noise;                 // bytes sent right before every reply line
  std::string trailingNoise;         // bytes sent after every reply, left for the next flush
  bool overlongReplies = false;      // every reply padded far beyond any reply buffer
};

struct EmulatorConfig {
  std::string versionLine = "VERSION 2.3.1";
  std::array<uint8_t, 256> eeprom = realisticEeprom();
  bool paced = false;  // both directions at the wire speed of 4800 baud 8N1
  // A USB adapter's latency timer in ms: the bytes to the program are held until it runs out
  // (0: passed on at once).
  int32_t latencyTimerMs = 0;
  // Answers only while the program's side of the line is set to 4800 8N1, as a real board
  // seems silent at another speed.
  bool requireLine = false;
  EmulatorFaults faults;

  // A plausible repeater configuration in the first 52 bytes, the rest 0xFF.
  static std::array<uint8_t, 256> realisticEeprom();
};

// Plays the repeater controller on the master side of a pseudo-terminal. The program opens the
// slave side (devicePath) as its serial port, as often as it likes.
//
// The emulator keeps its own slave descriptor open for as long as the pseudo-terminal exists, so
// the line survives the program's closes. stop() ends serving but keeps the line (a controller
// without power); pullCable() removes the line itself.
class ControllerEmulator {
 public:
  // Told of every command served, from the serving thread: the command line and the reply line
  // as sent (both without line end; replied false when nothing was sent).
  using TrafficObserver =
      std::function<void(const std::string& command, const std::string& reply, bool replied)>;

  explicit ControllerEmulator(EmulatorConfig config = {});
  ~ControllerEmulator();
  ControllerEmulator(const ControllerEmulator&) = delete;
  ControllerEmulator& operator=(const ControllerEmulator&) = delete;

  // Opens the pseudo-terminal (unless it is still open after stop()) and starts serving on a
  // thread; true also when already serving, false when it cannot.
  bool start();
  void stop();
  const std::string& devicePath() const { return slavePath; }

  // Takes effect from the next command; silentAfter counts from here.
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
  // Set before start(); called on the serving thread.
  void setTrafficObserver(TrafficObserver observer);

 private:
  struct PendingReply {
    std::string line;   // reply line without line end, as logged
    std::string bytes;  // everything to send, noise and line end included
    bool replied = false;
  };

  void serve();
  // Handles the bytes read from the master; false when serving must end.
  bool takeInput(const char* data, size_t count);
  bool handleLine(const std::string& line);
  PendingReply buildReply(const std::string& line);
  // Writes the bytes, one byte-time apart when paced, each held until the latency timer runs out
  // after it (timerNs 0: none); false when stopped meanwhile.
  bool sendBytes(const std::string& bytes, bool paced, int64_t timerNs);
  bool writeByteRun(const char* data, size_t count);
  // Sleeps until the monotonic deadline (nanoseconds); false when woken to stop.
  bool sleepUntil(int64_t deadlineNs);
  // The line settings of the program's side, read through the master, are 4800 8N1.
  bool lineIs4800N81() const;
  bool openLine();
  void closeLine();
  void releaseExclusiveUse();

  EmulatorConfig config;
  mutable std::mutex mutex;
  std::vector<std::string> log;
  int32_t answeredSinceFaults = 0;
  TrafficObserver observer;
  int masterFd = -1;
  int slaveFd = -1;
  int wakeFd = -1;        // eventfd: stop() wakes the serving thread's poll
  int closeWatchFd = -1;  // inotify: tells when the program closes the slave
  std::string slavePath;
  std::thread thread;
  // Serving thread only: the command line being received and the wire clock of the input.
  std::string pendingLine;
  bool lineOverflow = false;
  int64_t lastArrivalNs = 0;
};
