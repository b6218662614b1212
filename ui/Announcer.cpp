// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Announcer.h"

#include "image/EepromImage.h"
#include "ui/StatusLine.h"
#include "ui/WindowThread.h"
#include "worker/JobCode.h"

Announcer::Announcer(StatusLine* line) : QObject(line), line(line) {
  holdTimer.setSingleShot(true);
  holdTimer.setInterval(ResetWithinMs);
  connect(&holdTimer, &QTimer::timeout, this, &Announcer::announceHeld);
  windowTimer.setSingleShot(true);
  windowTimer.setInterval(0);
  connect(&windowTimer, &QTimer::timeout, this, &Announcer::announceWindowText);
}

void Announcer::jobText(const QString& text) {
  jobLast = text;
}

void Announcer::windowText(const QString& text) {
  windowLast = text;
  windowTimer.start();
}

void Announcer::transferStarted(JobCode code) {
  announceHeld();
  jobLast.clear();  // its first progress text
  quarter = 0;
  announce(code == JobCode::Receive ? QStringLiteral("Receiving from AVR")
                                    : QStringLiteral("Sending to AVR"));
}

void Announcer::transferProgress(int done, int total) {
  jobLast.clear();  // a progress text
  const int reached = total > 0 ? done * 4 / total : 0;
  if (reached <= quarter || reached >= 4) return;
  quarter = reached;
  announce(QStringLiteral("%1 %").arg(reached * 25));
}

void Announcer::jobEnded(JobCode code, bool succeeded) {
  const QString result = jobLast;
  jobLast.clear();
  if (!held.isEmpty()) {
    holdTimer.stop();
    const QString both = result.isEmpty() ? held : held + QLatin1Char(' ') + result;
    held.clear();
    return announce(both);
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

void Announcer::announceWindowText() {
  announce(windowLast);
}

void Announcer::announce(const QString& text) {
  if (line) line->announce(text);
}

void JobAnnouncements::transferProgress(JobCode code, int32_t address, TransferDirection) {
  if (address == 0) {
    done = 0;
    total = 0;
    for (int32_t a = 0; a < ImageSize; ++a)
      if (code != JobCode::SendChanged || eepromImage.changed[a] != 0) ++total;
    runOnThreadOf(announcer, Caller::GoesOn, [a = announcer, code] { a->transferStarted(code); });
  }
  if (code == JobCode::SendChanged && eepromImage.changed[address] == 0) return;
  runOnThreadOf(announcer, Caller::GoesOn,
                [a = announcer, d = done++, t = total] { a->transferProgress(d, t); });
}

void JobAnnouncements::jobEnded(const JobOutcome& outcome) {
  runOnThreadOf(
      announcer, Caller::GoesOn,
      [a = announcer, code = outcome.code, ok = outcome.succeeded()] { a->jobEnded(code, ok); });
}
