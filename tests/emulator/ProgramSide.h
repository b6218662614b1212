// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

// The program's end of the line: opens the emulator's slave path as a serial port would.
class ProgramSide {
 public:
  explicit ProgramSide(const std::string& path);
  ~ProgramSide();
  ProgramSide(const ProgramSide&) = delete;
  ProgramSide& operator=(const ProgramSide&) = delete;

  bool isOpen() const { return fd >= 0; }
  int descriptor() const { return fd; }
  void close();
  void send(const std::string& bytes);
  // Bytes up to and including the first LF; what came before the deadline when none.
  std::string readLine(std::chrono::milliseconds limit = std::chrono::seconds(2));
  // Exactly count bytes, or what came before the deadline.
  std::string readBytes(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(2));
  // Whatever arrives within the window (used to show that nothing comes).
  std::string readFor(std::chrono::milliseconds window);
  // One command line sent with CR LF; its reply without the line end.
  std::string exchange(const std::string& command);

 private:
  // One byte, false at the deadline or on a read error.
  bool readByte(char& byte, std::chrono::steady_clock::time_point deadline);
  int fd = -1;
};
