// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>

#include "worker/JobOutcome.h"

class StatusLine;

// How fast announcements may follow each other. A screen reader reads the notification's text
// when it gets to the event, and a newer announcement cuts the one it is reading: each waits
// until the one before it has had the time to be read out.
struct AnnouncePace {
  int msPerCharacter = 60;  // about 170 words a minute, a screen reader's usual rate
  int minimumMs = 300;
  int maximumMs = 1500;
  int gapAfter(const QString& text) const;
};

// What screen readers are told while the StatusLine changes: texts a listener can use, not every
// text it shows. A transfer is announced at its start ("Receiving from AVR", "Sending to AVR"),
// at each quarter of its bytes ("25 %", "50 %", "75 %") when it takes a second or more, and with
// its result. A job's result is announced at once, failures too; a send's success waits up to
// ResetWithinMs for the result of the reset every send queues and is announced with it in one
// utterance, so that neither cuts the other off. Texts the window shows of itself (Busy, the
// file errors) are announced once the command that showed them is done, the last of them only.
// On the window's thread; the worker's side is JobAnnouncements below.
class Announcer : public QObject {
  Q_OBJECT

 public:
  static constexpr int ResetWithinMs = 1000;
  // A transfer expected to end sooner says no percentages: they would only cut its start short.
  static constexpr int ShortTransferMs = 1000;

  explicit Announcer(StatusLine* line, AnnouncePace pace = {});

  // A StatusLine text that a job showed, or the window itself (or a text the window tells the
  // listener alone). The window's own wait until the window has the keyboard again: a file
  // dialog's close would otherwise cut them short.
  void jobText(const QString& text);
  void windowText(const QString& text);
  // The start of a transfer, and its progress: done of total bytes are through, elapsedMs after
  // the start.
  void transferStarted(JobCode code);
  void transferProgress(int done, int total, qint64 elapsedMs);
  void jobEnded(JobCode code, bool succeeded);

  // Nothing waits for the one before it to be read out.
  bool quiet() const { return queue.isEmpty() && !paceTimer.isActive(); }

 private:
  struct Pending {
    QString text;
    bool progress = false;
  };

  void announce(const QString& text, bool progress = false);
  void announceNext();
  void announceHeld();
  void announceWindowText();

  QPointer<StatusLine> line;
  AnnouncePace pace;
  QString jobLast;  // the running job's last text, not announced yet
  int quarter = 0;  // of the running transfer, reached last
  QString held;     // a send's success, waiting for the reset's result
  QTimer holdTimer;
  QString windowLast;
  QTimer windowTimer;
  int windowWaits = 0;   // for the window's keyboard, bounded
  QList<Pending> queue;  // waiting for the one before to be read out
  QTimer paceTimer;
};

// Hears of the jobs on the worker's thread and hands each step to the Announcer on its own
// thread, in the order the worker took them. It never waits for the window's thread.
class JobAnnouncements : public JobObserver {
 public:
  explicit JobAnnouncements(Announcer* announcer) : announcer(announcer) {}

  void transferProgress(JobCode code, int32_t address, TransferDirection direction) override;
  void jobEnded(const JobOutcome& outcome) override;

 private:
  Announcer* announcer;
  // The running transfer's bytes that go over the line, and how many went already. A Send
  // (Update) counts only the bytes whose change flag is raised: the others cost no time.
  int total = 0;
  int done = 0;
  std::chrono::steady_clock::time_point started;
};
