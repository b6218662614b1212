// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Announcer.h"

#include <algorithm>

#include "image/EepromImage.h"
#include "ui/StatusLine.h"
#include "ui/WindowThread.h"
#include "worker/JobCode.h"

int AnnouncePace::gapAfter(const QString& text) const {
  const int reading = static_cast<int>(text.size()) * msPerCharacter;
  return std::clamp(reading, minimumMs, maximumMs);
}

Announcer::Announcer(StatusLine* line, AnnouncePace pace) : QObject(line), line(line), pace(pace) {
  holdTimer.setSingleShot(true);
  holdTimer.setInterval(ResetWithinMs);
  connect(&holdTimer, &QTimer::timeout, this, &Announcer::announceHeld);
  windowTimer.setSingleShot(true);
  windowTimer.setInterval(0);
  connect(&windowTimer, &QTimer::timeout, this, &Announcer::announceWindowText);
  paceTimer.setSingleShot(true);
  paceTimer.setTimerType(Qt::PreciseTimer);  // a coarse timer may end 5 % early
  connect(&paceTimer, &QTimer::timeout, this, &Announcer::announceNext);
}

void Announcer::jobText(const QString& text) {
  jobLast = text;
}

void Announcer::windowText(const QString& text) {
  windowLast = text;
  windowWaits = 0;
  windowTimer.start(0);
}

void Announcer::transferStarted(JobCode code) {
  announceHeld();
  jobLast.clear();  // its first progress text
  quarter = 0;
  announce(code == JobCode::Receive ? QStringLiteral("Receiving from AVR")
                                    : QStringLiteral("Sending to AVR"));
}

// A quarter counts as reached when it is, spoken or not: a transfer that speeds up never says
// a quarter it passed in silence.
void Announcer::transferProgress(int done, int total, qint64 elapsedMs) {
  jobLast.clear();  // a progress text
  const int reached = total > 0 ? done * 4 / total : 0;
  if (reached <= quarter || reached >= 4) return;
  quarter = reached;
  const qint64 expectedMs = elapsedMs * total / done;
  if (expectedMs < ShortTransferMs) return;
  announce(QStringLiteral("%1 %").arg(reached * 25), true);
}

void Announcer::jobEnded(JobCode code, bool succeeded) {
  const QString result = jobLast;
  jobLast.clear();
  if (!held.isEmpty()) {
    // Only the reset that the send queued joins its success; a job the user gave instead
    // (it replaced the pending reset) is heard on its own, after the success.
    if (code == JobCode::Reset) {
      holdTimer.stop();
      const QString both = result.isEmpty() ? held : held + QLatin1Char(' ') + result;
      held.clear();
      return announce(both);
    }
    announceHeld();
  }
  if (result.isEmpty()) return;  // a job that showed nothing
  if (succeeded && isSend(code)) {
    held = result;
    holdTimer.start();
    return;
  }
  announce(result);
}

void Announcer::announceHeld() {
  holdTimer.stop();
  if (held.isEmpty()) return;
  const QString text = held;
  held.clear();
  announce(text);
}

// An empty StatusLine says nothing.
void Announcer::announceWindowText() {
  constexpr int StepMs = 50, MaxWaits = 40;
  const QWidget* window = line ? line->window() : nullptr;
  if (window && !window->isActiveWindow() && ++windowWaits < MaxWaits)
    return windowTimer.start(StepMs);
  if (!windowLast.isEmpty()) announce(windowLast);
}

// A percentage that waits is replaced by a newer one, and dropped for anything else: a result
// makes the progress before it stale.
void Announcer::announce(const QString& text, bool progress) {
  queue.erase(
      std::remove_if(queue.begin(), queue.end(), [](const Pending& p) { return p.progress; }),
      queue.end());
  queue.append({text, progress});
  if (!paceTimer.isActive()) announceNext();
}

void Announcer::announceNext() {
  if (queue.isEmpty()) return;
  const Pending next = queue.takeFirst();
  paceTimer.start(pace.gapAfter(next.text));
  if (line) line->announce(next.text);
}

void JobAnnouncements::transferProgress(JobCode code, int32_t address, TransferDirection) {
  const auto now = std::chrono::steady_clock::now();
  if (address == 0) {
    done = 0;
    total = 0;
    started = now;
    for (int32_t a = 0; a < ImageSize; ++a)
      if (code != JobCode::SendChanged || eepromImage.changed[a] != 0) ++total;
    runOnThreadOf(announcer, Caller::GoesOn, [a = announcer, code] { a->transferStarted(code); });
  }
  if (code == JobCode::SendChanged && eepromImage.changed[address] == 0) return;
  const qint64 elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
  runOnThreadOf(announcer, Caller::GoesOn, [a = announcer, d = done++, t = total, elapsedMs] {
    a->transferProgress(d, t, elapsedMs);
  });
}

void JobAnnouncements::jobEnded(const JobOutcome& outcome) {
  runOnThreadOf(
      announcer, Caller::GoesOn,
      [a = announcer, code = outcome.code, ok = outcome.succeeded()] { a->jobEnded(code, ok); });
}
