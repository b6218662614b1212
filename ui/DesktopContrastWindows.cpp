// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's high-contrast switch on Windows: the system's high-contrast mode.
#include <windows.h>

#include "ui/HighContrast.h"

DesktopContrast desktopContrast() {
  HIGHCONTRASTW setting{};
  setting.cbSize = sizeof(setting);
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(setting), &setting, 0)) return {};
  if ((setting.dwFlags & HCF_HIGHCONTRASTON) == 0) return {};
  // Light on dark when the window colour is dark.
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  return {true, GetRValue(window) + GetGValue(window) + GetBValue(window) < 3 * 128};
}
