// SPDX-License-Identifier: GPL-3.0-or-later
// Systems whose high-contrast switch the program does not read: --high-contrast and
// QUORVANE_HIGH_CONTRAST still turn it on.
#include "ui/HighContrast.h"

DesktopContrast desktopContrast() {
  return {};
}
