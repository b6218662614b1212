// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/SelectedPort.h"

#include <cstring>

SelectedPort::SelectedPort() {
  set(DefaultPortName);
}

bool SelectedPort::set(const char* newName) {
  if (newName == nullptr) return false;
  const size_t length = strnlen(newName, Capacity);
  if (!portNameFits(length)) return false;
  std::lock_guard lock(mutex);
  std::memcpy(name, newName, length + 1);
  return true;
}

void SelectedPort::get(char (&out)[Capacity]) const {
  std::lock_guard lock(mutex);
  std::memcpy(out, name, Capacity);
}
