// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/FileChoice.h"

class QWidget;

// Save as through Windows' own save dialog, started from choice and, when accepted, leaving the
// chosen path and filter in it. Unlike Qt's use of that dialog it writes the name exactly as
// typed: Qt gives the dialog the first filter's extension to add, and Wine adds the filter's
// extension whatever it is given.
bool chooseSaveFileWindows(QWidget* owner, FileChoice& choice);
