// SPDX-License-Identifier: GPL-3.0-or-later
// Every way of closing the window ends it with 0 through the quit sequence.
#include <QPointer>
#include <QtTest>
#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "session/CommandIds.h"
#include "tests/support/EmulatorOnPort.h"

using Closer = std::function<void(QPointer<MainWindow>&)>;
Q_DECLARE_METATYPE(Closer)

class QuitSequenceTest : public QObject {
  Q_OBJECT

 private slots:
  void everyQuitPathEndsWithZero_data();
  void everyQuitPathEndsWithZero();
  void enterDoesNothing();
  void quitRunsSafelyTwice();
};

void QuitSequenceTest::everyQuitPathEndsWithZero_data() {
  QTest::addColumn<Closer>("closer");
  QTest::newRow("Escape") << Closer(
      [](QPointer<MainWindow>& w) { QTest::keyClick(w.data(), Qt::Key_Escape); });
  QTest::newRow("File > Exit") << Closer(
      [](QPointer<MainWindow>& w) { w->action(CommandId::Exit)->trigger(); });
  QTest::newRow("close box") << Closer([](QPointer<MainWindow>& w) { w->close(); });
  QTest::newRow("destruction") << Closer([](QPointer<MainWindow>& w) { delete w.data(); });
}

void QuitSequenceTest::everyQuitPathEndsWithZero() {
  QFETCH(Closer, closer);
  QPointer<MainWindow> window = new MainWindow;
  QTimer::singleShot(0, [&] { closer(window); });
  QElapsedTimer clock;
  clock.start();
  const int result = window->exec();
  QCOMPARE(result, 0);
  QVERIFY(clock.elapsed() < 20000);
  if (window) {
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), 0);
    delete window.data();  // runs the sequence once more
  }
}

void QuitSequenceTest::enterDoesNothing() {
  auto emulator = emulatorOnPort("QUORVANE_COM1");
  QVERIFY(emulator);
  {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(fieldOf(window, 1002), Qt::Key_Enter);
    QCOMPARE(statusOf(window), QStringLiteral("Created by Tormalind (Version 2.3.1)"));
    // A job given after the keys runs to its end: a quit they had begun would refuse it.
    window.command(CommandId::PttOff);
    QVERIFY(waitForStatus(window, QStringLiteral("PTT is now OFF")));
    QVERIFY(window.isVisible());
    QCOMPARE(emulator->commandLog(), (std::vector<std::string>{"VERSION", "PTTOFF"}));
  }
  eepromImage.close();  // the command job left the port open
}

void QuitSequenceTest::quitRunsSafelyTwice() {
  MainWindow window;
  QTimer::singleShot(0, [&] {
    window.command(CommandId::Exit);
    window.command(CommandId::Cancel);
    window.command(CommandId::Receive);  // after the end: nobody takes it
  });
  QCOMPARE(window.exec(), 0);
  window.close();  // a third run, after the worker has gone
  QCOMPARE(window.result(), 0);
}

QTEST_MAIN(QuitSequenceTest)
#include "QuitSequenceTest.moc"
