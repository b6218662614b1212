// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/WorkerWiring.h"

#include "image/EepromImage.h"

void WorkerWiring::start() {
  eepromImage.setStatusTarget(&window, StatusLineId);
  jobWorker.start(window, selectedPort);
}

void WorkerWiring::stop() {
  jobWorker.stop();
  // Another front end may have taken the texts meanwhile; leave them to it.
  if (eepromImage.statusWindow == &window) eepromImage.setStatusTarget(nullptr, 0);
}
