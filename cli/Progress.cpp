// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Progress.h"

#include "cli/Console.h"
#include "cli/Output.h"

namespace {

constexpr int32_t BarWidth = 30;

}  // namespace

Progress::Progress(ProgressBar bar)
    : enabled(bar == ProgressBar::Shown && standardErrorIsTerminal()) {}

void Progress::begin(int32_t count) {
  if (!enabled) return;
  total = count;
  started = std::chrono::steady_clock::now();
  active = true;
  update(0);
}

void Progress::update(int32_t done) {
  if (!active || total <= 0) return;
  char bar[BarWidth + 1];
  const int32_t filled = done * BarWidth / total;
  for (int32_t i = 0; i < BarWidth; ++i) bar[i] = i < filled ? '#' : '-';
  bar[BarWidth] = '\0';
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(output.messages, "\r[%s] %2d/%d bytes", bar, done, total);
  if (done > 0) std::fprintf(output.messages, ", %.1f s left", elapsed / done * (total - done));
  std::fputs("\033[K", output.messages);  // clear what a longer line left behind
  std::fflush(output.messages);
}

void Progress::end() {
  if (!active) return;
  std::fputs("\r\033[K", output.messages);
  std::fflush(output.messages);
  active = false;
}
