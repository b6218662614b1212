// SPDX-License-Identifier: GPL-3.0-or-later
// Another program on the port, for the tests that need one:
//   quorvane-port-user receive PORT   runs one Receive through the worker, prints each StatusLine
//                                     text on a line of its own, then "done"
//   quorvane-port-user hold PORT      opens the port as the program does, prints "held" (or
//                                     "failed"), and keeps it until its input ends
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "image/EepromImage.h"
#include "tests/support/RecordingWindow.h"
#include "worker/JobWorker.h"

namespace {

int receive(const char* portName) {
  RecordingWindow window;
  SelectedPort port;
  port.set(portName);
  eepromImage.setStatusTarget(&window, StatusLineId);
  JobWorker worker;
  worker.start(window, port);
  worker.submit(JobCode::Receive);
  while (worker.finishedCodes() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  worker.stop();
  eepromImage.setStatusTarget(nullptr, 0);
  // The port's own diagnostics went to standard output too; the texts follow on lines of their own.
  std::printf("\n");
  for (const std::string& text : window.statuses()) std::printf("status: %s\n", text.c_str());
  std::printf("done\n");
  return 0;
}

int hold(const char* portName) {
  SerialPort port;
  const bool held = port.open(portName) == 0;
  std::printf("\n%s\n", held ? "held" : "failed");
  std::fflush(stdout);
  char c;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
  return held ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "receive") == 0) return receive(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return hold(argv[2]);
  std::fprintf(stderr, "usage: %s receive|hold PORT\n", argv[0]);
  return 2;
}
