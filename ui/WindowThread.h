#pragma once

#include <functional>

class QObject;

// Runs task on the thread of receiver, queued behind its pending events. With wait the caller
// returns only once task has run, or once its event was dropped because receiver went away.
//
// Besides Qt's event queue the hand-over has a mutex and a condition variable of its own:
// Debian's Qt synchronises its queue and its blocking calls through futexes that
// ThreadSanitizer cannot see, and the threaded window tests run under it.
void runOnThreadOf(QObject* receiver, std::function<void()> task, bool wait);
