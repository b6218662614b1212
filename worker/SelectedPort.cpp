// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/SelectedPort.h"

#include <cstring>

void SelectedPort::set(const char* newName) {
  if (newName == nullptr) return;
  // A name too long for the slot is cut, never left without its terminating NUL.
  const size_t length = strnlen(newName, Capacity - 1);
  std::lock_guard lock(mutex);
  std::memcpy(name, newName, length);
  name[length] = '\0';
}

void SelectedPort::get(char (&out)[Capacity]) const {
  std::lock_guard lock(mutex);
  std::memcpy(out, name, Capacity);
}
