// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <memory>

#include "tools/emulator/ControllerEmulator.h"

// An emulated controller behind a port's variable ("QUORVANE_COM1" ...); nullptr when it cannot
// start.
inline std::unique_ptr<ControllerEmulator> emulatorOnPort(const char* variable,
                                                          bool paced = false) {
  EmulatorConfig config;
  config.paced = paced;
  auto emulator = std::make_unique<ControllerEmulator>(config);
  if (!emulator->start()) return nullptr;
  setenv(variable, emulator->devicePath().c_str(), 1);
  return emulator;
}
