// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>

// Keeps jobs and the file commands off the image and the form at the same time. A job holds it
// for its whole run; the window's thread only tries it, and never blocks on it.
extern std::mutex imageLock;
