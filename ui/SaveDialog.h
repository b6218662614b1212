// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "session/FileChoice.h"

class QWidget;

// Save as through the system's own save dialog where Qt's use of it would change the name typed,
// started from choice and, when accepted (true), leaving the chosen path and filter in it;
// nullopt where Qt's dialog serves (everywhere but Windows). On Windows Qt gives the dialog the
// first filter's extension to add, and Wine adds the filter's extension whatever it is given:
// this one writes the name exactly as typed.
std::optional<bool> chooseSaveFileOnSystemDialog(QWidget* owner, FileChoice& choice);
