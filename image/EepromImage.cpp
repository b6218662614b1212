// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/EepromImage.h"

#include "image/ImageLock.h"
#include "port/NetworkTransport.h"

EepromImage eepromImage;
std::mutex imageLock;

EepromImage::EepromImage() {
  for (uint8_t& flag : changed) flag = 0;
  remote().announce = [this](const char* text) { showStatus(text); };
}

void EepromImage::setStatusTarget(WindowSeam* window, int32_t controlId) {
  statusWindow = window;
  statusControlId = controlId;
}

void EepromImage::showStatus(const char* text) {
  if (statusWindow != nullptr) statusWindow->setItemText(statusControlId, text);
}
