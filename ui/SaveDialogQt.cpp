// SPDX-License-Identifier: GPL-3.0-or-later
// Linux and macOS: Qt's file dialog serves Save as too.
#include "ui/SaveDialog.h"

std::optional<bool> chooseSaveFileOnSystemDialog(QWidget* /*owner*/, FileChoice& /*choice*/) {
  return std::nullopt;
}
