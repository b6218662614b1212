// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "worker/JobOutcome.h"

class StatusLine;

// What screen readers are told while the StatusLine changes: texts a listener can use, not every
// text it shows. A transfer is announced at its start ("Receiving from AVR", "Sending to AVR"),
// at each quarter of its bytes ("25 %", "50 %", "75 %") and with its result. A job's result is
// announced at once, failures too; a send's success waits up to ResetWithinMs for the text of
// the job after it (the reset every send queues) and is announced with it in one utterance,
// so that neither cuts the other off. Texts the window shows of itself (Busy, the file errors)
// are announced once the command that showed them is done, the last of them only.
// On the window's thread; the worker's side is JobAnnouncements below.
class Announcer : public QObject {
  Q_OBJECT

 public:
  static constexpr int ResetWithinMs = 1000;

  explicit Announcer(StatusLine* line);

  // A StatusLine text that a job showed, or the window itself.
  void jobText(const QString& text);
  void windowText(const QString& text);
  // The start of a transfer, and its progress: done of total bytes are through.
  void transferStarted(JobCode code);
  void transferProgress(int done, int total);
  void jobEnded(JobCode code, bool succeeded);

 private:
  void announce(const QString& text);
  void announceHeld();
  void announceWindowText();

  QPointer<StatusLine> line;
  QString jobLast;  // the running job's last text, not announced yet
  int quarter = 0;  // of the running transfer, announced last
  QString held;     // a send's success, waiting for the next job's text
  QTimer holdTimer;
  QString windowLast;
  QTimer windowTimer;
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
};
