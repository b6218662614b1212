// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

// Whether a transfer draws its bar on standard error (only ever on a terminal).
enum class ProgressBar { Shown, Hidden };

// The bar on standard error while a transfer runs: bytes done, total, time left. Draws only on a
// terminal and only when enabled; otherwise every call does nothing.
class Progress {
 public:
  explicit Progress(ProgressBar bar);

  void begin(int32_t total);
  void update(int32_t done);
  // Clears the bar's line.
  void end();

 private:
  bool enabled;
  bool active = false;
  int32_t total = 0;
  std::chrono::steady_clock::time_point started;
};
