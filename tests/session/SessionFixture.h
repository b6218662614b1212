// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "image/EepromImage.h"
#include "session/CommandIds.h"
#include "tests/session/FakeWindow.h"
#include "tests/support/EmulatorOnPort.h"

inline const std::string CreditLine = "Created by Tormalind (Version 2.3.1)";
inline const std::string BusyText = "Busy: AVR-Job is running, please try again later";

// A started session on a fake window, on the global image; the quit ends every test, so that a
// job still running is served to its end.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eepromImage.close();
    std::memset(eepromImage.bytes, 0, sizeof eepromImage.bytes);
    std::memset(eepromImage.changed, 0, sizeof eepromImage.changed);
    window.attach(session);
    session.start();
  }
  void TearDown() override {
    session.quit(window);
    eepromImage.close();
  }

  // Serves the window until the worker has finished codes codes in all and is idle: its last
  // text comes before it lets go of the image.
  bool workerIdleAfter(uint32_t codes) {
    return window.serveUntil([&] {
      return session.jobWorker().finishedCodes() >= codes &&
             session.jobWorker().pendingCode() == JobCode::None;
    });
  }

  // Serves the window until the StatusLine shows text.
  bool statusBecomes(const std::string& text) {
    return window.serveUntil([&] { return window.status() == text; });
  }

  // No port leads anywhere but where a test puts an emulator.
  const bool portsCleared = [] {
    for (const char* variable :
         {"QUORVANE_COM1", "QUORVANE_COM2", "QUORVANE_COM3", "QUORVANE_COM4"})
      setenv(variable, "/nonexistent/quorvane-tty", 1);
    return true;
  }();
  std::unique_ptr<ControllerEmulator> com1 = emulatorOnPort("QUORVANE_COM1");
  FakeWindow window;
  Session session{window};
};
