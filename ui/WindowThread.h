// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;

// Whether the caller of runOnThreadOf waits for the call.
enum class Caller { GoesOn, Waits };

// Runs task on the thread of receiver, queued behind its pending events. A caller that waits
// returns only once task has run, or once its event was dropped because receiver went away.
//
// Besides Qt's event queue the hand-over has a mutex and a condition variable of its own:
// Debian's Qt synchronises its queue and its blocking calls through futexes that
// ThreadSanitizer cannot see, and the threaded window tests run under it.
void runOnThreadOf(QObject* receiver, Caller caller, std::function<void()> task);
