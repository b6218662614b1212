// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers are told of the jobs: the Announcer's rules step by step, then whole jobs
// against the controller emulator.
#include <QtTest>
#include <functional>

#include "UiTestSupport.h"
#include "session/CommandIds.h"
#include "tests/support/EmulatorOnPort.h"
#include "ui/Announcer.h"
#include "ui/StatusLine.h"

namespace {

const QString Received = QStringLiteral("Receiving from AVR successful!");
const QString Sent = QStringLiteral("Sending to AVR successful!");

// Waits until the announcer has said what it holds, as a listener's time passes.
void settle(Announcer& a) {
  QElapsedTimer clock;
  clock.start();
  while (!a.quiet() && clock.elapsed() < 5000) QTest::qWait(1);
}

// One step the worker or the window takes, as the Announcer hears of it; each step is given
// the time to be said.
using Step = std::function<void(Announcer&)>;

Step jobText(const char* text) {
  return [text](Announcer& a) { a.jobText(QString::fromLatin1(text)); };
}
Step started(JobCode code) {
  return [code](Announcer& a) { a.transferStarted(code); };
}
// Bytes first to last of total, each after its progress text, as a transfer shows them, msEach
// apart.
Step bytes(int first, int last, int total, int msEach) {
  return [=](Announcer& a) {
    for (int done = first; done <= last; ++done) {
      a.jobText(QStringLiteral("Connection established:  Reading Byte 0x%1!").arg(done, 0, 16));
      a.transferProgress(done, total, static_cast<qint64>(done) * msEach);
      settle(a);
    }
  };
}
Step ended(JobCode code, bool succeeded) {
  return [=](Announcer& a) { a.jobEnded(code, succeeded); };
}

// Fast enough for the table, slow enough to keep the order a listener hears.
const AnnouncePace QuickPace{1, 5, 20};

}  // namespace

Q_DECLARE_METATYPE(QList<Step>)

class AnnouncerTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    eepromImage.close();
    clearImage();
  }

  void stepsAreAnnouncedAsAListenerCanUseThem_data();
  void stepsAreAnnouncedAsAListenerCanUseThem();
  void aBurstIsPacedForTheListener();
  void aSendsSuccessAloneAfterASecondWithoutReset();
  void aReceiveAtWireSpeed();
  void aSendUpdateAndItsReset();
  void aPortThatDoesNotOpen();
};

namespace {

const QStringList nextAlone{"PTT is now OFF"};

// Receives: the start, the quarters by the pace of the bytes, the result or the failure.
void addReceiveRows() {
  const QStringList quarters{"Receiving from AVR", "25 %", "50 %", "75 %"};
  QTest::newRow("a Receive: its start, each quarter, the result; not the version reply")
      << QList<Step>{jobText("Connection established:  Reading Byte 0x0!"),
                     started(JobCode::Receive),
                     bytes(0, 51, 52, 50),
                     jobText("VERSION 2.3.1"),
                     jobText("Receiving from AVR successful!"),
                     ended(JobCode::Receive, true)}
      << quarters + QStringList{Received} << nextAlone;
  QTest::newRow("a Receive under a second: its start and result, no percentage")
      << QList<Step>{started(JobCode::Receive), bytes(0, 51, 52, 18),
                     jobText("Receiving from AVR successful!"), ended(JobCode::Receive, true)}
      << QStringList{"Receiving from AVR", Received} << nextAlone;
  QTest::newRow("a Receive of just over a second: every quarter")
      << QList<Step>{started(JobCode::Receive), bytes(0, 51, 52, 20),
                     jobText("Receiving from AVR successful!"), ended(JobCode::Receive, true)}
      << quarters + QStringList{Received} << nextAlone;
  QTest::newRow("a failure at once, the texts before it dropped")
      << QList<Step>{started(JobCode::Receive), bytes(0, 6, 52, 50),
                     jobText("Receiving from AVR failed at Byte 0x6!"),
                     ended(JobCode::Receive, false)}
      << QStringList{"Receiving from AVR", "Receiving from AVR failed at Byte 0x6!"} << nextAlone;
}

// Sends and the reset that follows them, ports that do not open, command jobs.
void addSendAndCommandRows() {
  QTest::newRow("a failed write: the failure, not the ERROR before it")
      << QList<Step>{started(JobCode::SendAll), bytes(0, 30, 52, 50), jobText("ERROR"),
                     jobText("Sending to AVR failed at Byte 0x1E!"), ended(JobCode::SendAll, false)}
      << QStringList{"Sending to AVR", "25 %", "50 %", "Sending to AVR failed at Byte 0x1E!"}
      << nextAlone;
  QTest::newRow("a send of two bytes: no percentage, its success waits for the reset")
      << QList<Step>{started(JobCode::SendChanged), bytes(0, 1, 2, 30),
                     jobText("Sending to AVR successful!"), ended(JobCode::SendChanged, true)}
      << QStringList{"Sending to AVR"} << QStringList{Sent, "PTT is now OFF"};
  QTest::newRow("the success and the reset in one utterance, success first")
      << QList<Step>{started(JobCode::SendChanged), jobText("Sending to AVR successful!"),
                     ended(JobCode::SendChanged, true), jobText("Reset executed"),
                     ended(JobCode::Reset, true)}
      << QStringList{"Sending to AVR", "Sending to AVR successful! Reset executed"} << nextAlone;
  QTest::newRow("a reset that fails after the send, at once")
      << QList<Step>{started(JobCode::SendAll), jobText("Sending to AVR successful!"),
                     ended(JobCode::SendAll, true), jobText("Reset-Command failed"),
                     ended(JobCode::Reset, false)}
      << QStringList{"Sending to AVR", "Sending to AVR successful! Reset-Command failed"}
      << nextAlone;
  QTest::newRow("a port that does not open: its text at once, no start")
      << QList<Step>{jobText("Error opening COM2 (no device): no serial device found!"),
                     ended(JobCode::Receive, false)}
      << QStringList{"Error opening COM2 (no device): no serial device found!"} << nextAlone;
  // The user's send took the place of the pending reset: its failure is its own.
  QTest::newRow("a failed send after a held success: the success, then the failure")
      << QList<Step>{jobText("Sending to AVR successful!"), ended(JobCode::SendChanged, true),
                     jobText("Error opening COM2 (no device): no serial device found!"),
                     ended(JobCode::SendChanged, false)}
      << QStringList{Sent, "Error opening COM2 (no device): no serial device found!"} << nextAlone;
  QTest::newRow("a command job: its one text")
      << QList<Step>{jobText("Reset executed"), ended(JobCode::Reset, true)}
      << QStringList{"Reset executed"} << nextAlone;
  QTest::newRow("a job that shows nothing says nothing")
      << QList<Step>{ended(JobCode::TestCall, false)} << QStringList{} << nextAlone;
  QTest::newRow("a transfer after a held success: the success first")
      << QList<Step>{jobText("Sending to AVR successful!"), ended(JobCode::SendAll, true),
                     started(JobCode::Receive)}
      << QStringList{Sent, "Receiving from AVR"} << nextAlone;
}

}  // namespace

void AnnouncerTest::stepsAreAnnouncedAsAListenerCanUseThem_data() {
  QTest::addColumn<QList<Step>>("steps");
  QTest::addColumn<QStringList>("expected");  // right after the last step
  QTest::addColumn<QStringList>("next");      // what the job after it says
  addReceiveRows();
  addSendAndCommandRows();
}

void AnnouncerTest::stepsAreAnnouncedAsAListenerCanUseThem() {
  QFETCH(QList<Step>, steps);
  QFETCH(QStringList, expected);
  QFETCH(QStringList, next);
  QWidget parent;
  auto* line = new StatusLine(&parent);
  Announcer announcer(line, QuickPace);
  QStringList announced;
  connect(line, &StatusLine::announced, this, [&](const QString& text) { announced << text; });
  for (const Step& step : steps) {
    step(announcer);
    settle(announcer);
  }
  QCOMPARE(announced, expected);
  // The job after it says its own text, and nothing of this one again.
  announced.clear();
  for (const Step& step : {jobText("PTT is now OFF"), ended(JobCode::PttOff, true)}) {
    step(announcer);
    settle(announcer);
  }
  QCOMPARE(announced, next);
}

// Texts that come faster than a listener hears them: each waits until the one before it has
// been read out, and a percentage overtaken by the result is dropped, never read late.
void AnnouncerTest::aBurstIsPacedForTheListener() {
  QWidget parent;
  auto* line = new StatusLine(&parent);
  Announcer announcer(line);
  QStringList announced;
  QList<qint64> at;
  QElapsedTimer clock;
  clock.start();
  connect(line, &StatusLine::announced, this, [&](const QString& text) {
    announced << text;
    at << clock.elapsed();
  });
  announcer.transferStarted(JobCode::Receive);
  announcer.transferProgress(13, 52, 2000);
  announcer.transferProgress(26, 52, 2000);
  QCOMPARE(announced, QStringList{"Receiving from AVR"});
  announcer.jobText(Received);
  announcer.jobEnded(JobCode::Receive, true);
  QTRY_COMPARE_WITH_TIMEOUT(announced, (QStringList{"Receiving from AVR", Received}), 5000);
  // "Receiving from AVR": 18 characters at 60 ms.
  QVERIFY2(at[1] - at[0] >= 1080 - 20, qPrintable(QString::number(at[1] - at[0])));
  QVERIFY(announcer.quiet() || QTest::qWaitFor([&] { return announcer.quiet(); }, 5000));
  QCOMPARE(announced.size(), 2);
}

void AnnouncerTest::aSendsSuccessAloneAfterASecondWithoutReset() {
  QWidget parent;
  auto* line = new StatusLine(&parent);
  Announcer announcer(line);
  QStringList announced;
  connect(line, &StatusLine::announced, this, [&](const QString& text) { announced << text; });
  announcer.jobText(Sent);
  announcer.jobEnded(JobCode::SendAll, true);
  QCOMPARE(announced, QStringList());
  QTRY_COMPARE_WITH_TIMEOUT(announced, QStringList{Sent}, 5000);
  // A job after the second is a job of its own.
  announcer.jobText("Reset executed");
  announcer.jobEnded(JobCode::Reset, true);
  QTRY_COMPARE(announced, (QStringList{Sent, "Reset executed"}));
}

// The whole road through the worker: its texts and its observer reach the window's thread in the
// worker's order. At 4800 baud each byte takes its time, as a user hears it.
void AnnouncerTest::aReceiveAtWireSpeed() {
  auto emulator = emulatorOnPort("QUORVANE_COM1", true);
  QVERIFY(emulator);
  MainWindow window;
  auto* line = qobject_cast<StatusLine*>(window.control(StatusLineId));
  QTRY_COMPARE(line->notice()->text, statusOf(window));  // the credit line
  QStringList announced;
  connect(line, &StatusLine::announced, this, [&](const QString& text) { announced << text; });
  QTRY_VERIFY(window.announcements()->quiet());
  window.command(CommandId::Receive);
  QVERIFY(waitForStatus(window, Received));
  QTRY_VERIFY(!announced.isEmpty() && announced.last() == Received);
  // The start is read out whole before any percentage: a quarter passed meanwhile is not said
  // late. The percentages said go up, and at least one is.
  QCOMPARE(announced.first(), QStringLiteral("Receiving from AVR"));
  const QStringList between = announced.mid(1, announced.size() - 2);
  const QStringList quarters{"25 %", "50 %", "75 %"};
  QVERIFY2(!between.isEmpty(), qPrintable(announced.join(" | ")));
  qsizetype last = -1;
  for (const QString& text : between) {
    QVERIFY2(quarters.indexOf(text) > last, qPrintable(announced.join(" | ")));
    last = quarters.indexOf(text);
  }
}

void AnnouncerTest::aSendUpdateAndItsReset() {
  auto emulator = emulatorOnPort("QUORVANE_COM1", false);
  QVERIFY(emulator);
  MainWindow window;
  window.command(CommandId::Receive);
  QVERIFY(waitForStatus(window, Received));
  auto* line = qobject_cast<StatusLine*>(window.control(StatusLineId));
  QTRY_COMPARE(line->notice()->text, Received);
  QStringList announced;
  connect(line, &StatusLine::announced, this, [&](const QString& text) { announced << text; });
  fieldOf(window, 1007)->setText(QStringLiteral("77"));  // one byte to write
  window.command(CommandId::SendChanged);
  QVERIFY(waitForStatus(window, QStringLiteral("Reset executed")));
  QTRY_COMPARE(announced.size(), 2);
  QCOMPARE(announced, (QStringList{"Sending to AVR", Sent + " Reset executed"}));
}

// The emulator is not behind COM2: the open fails, and its text is heard at once, alone.
void AnnouncerTest::aPortThatDoesNotOpen() {
  const QTemporaryDir dir;
  qputenv("QUORVANE_COM2", (dir.path() + QStringLiteral("/no-such-port")).toLocal8Bit());
  MainWindow window;
  auto* line = qobject_cast<StatusLine*>(window.control(StatusLineId));
  QTRY_COMPARE(line->notice()->text, statusOf(window));
  QStringList announced;
  connect(line, &StatusLine::announced, this, [&](const QString& text) { announced << text; });
  window.command(CommandId::PortCom2);
  window.command(CommandId::Receive);
  QVERIFY(waitForStatusPrefix(window, QStringLiteral("Error")));
  QTRY_COMPARE(announced, QStringList{statusOf(window)});
  qunsetenv("QUORVANE_COM2");
}

QTEST_MAIN(AnnouncerTest)
#include "AnnouncerTest.moc"
