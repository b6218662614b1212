// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramSide.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

ProgramSide::ProgramSide(const std::string& path)
    : fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}

ProgramSide::~ProgramSide() {
  close();
}

void ProgramSide::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void ProgramSide::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

bool ProgramSide::readByte(char& byte, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    const ssize_t count = ::read(fd, &byte, 1);
    if (count == 1) return true;
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    return false;
  }
}

std::string ProgramSide::readLine(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  char byte = 0;
  while (readByte(byte, deadline)) {
    line += byte;
    if (byte == '\n') break;
  }
  return line;
}

std::string ProgramSide::readBytes(size_t count, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string bytes;
  char byte = 0;
  while (bytes.size() < count && readByte(byte, deadline)) bytes += byte;
  return bytes;
}

std::string ProgramSide::readFor(std::chrono::milliseconds window) {
  const auto deadline = std::chrono::steady_clock::now() + window;
  std::string bytes;
  char byte = 0;
  while (readByte(byte, deadline)) bytes += byte;
  return bytes;
}

std::string ProgramSide::exchange(const std::string& command) {
  send(command + "\r\n");
  std::string line = readLine();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}
