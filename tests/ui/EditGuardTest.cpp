// SPDX-License-Identifier: GPL-3.0-or-later
// Through real widgets: a value a field cannot hold stops Send (Update) with the field named and
// focused; a quit that would lose edits asks first, with the focus on Keep.
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "session/CommandIds.h"
#include "tests/support/EmulatorOnPort.h"

using Closer = std::function<void(MainWindow&)>;
Q_DECLARE_METATYPE(Closer)

namespace {

// Runs action on the question as soon as it is shown modally.
void onQuestion(std::function<void(QMessageBox*)> action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    // Shown, and holding the keyboard: on a busy machine the focus comes a moment later.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || !box->isAncestorOf(QApplication::focusWidget())) return;
    poll->stop();
    poll->deleteLater();
    action(box);
  });
  poll->start(5);
}

}  // namespace

class EditGuardTest : public QObject {
  Q_OBJECT

 private slots:
  void refusedValueStopsTheSend();
  void quitAsksBeforeLosingEdits_data();
  void quitAsksBeforeLosingEdits();
};

void EditGuardTest::refusedValueStopsTheSend() {
  auto emulator = emulatorOnPort("QUORVANE_COM1");
  QVERIFY(emulator);
  {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit* timeout = fieldOf(window, 1002);
    timeout->selectAll();
    QTest::keyClicks(timeout, QStringLiteral("70000"));
    fieldOf(window, 1026)->setFocus();
    window.action(CommandId::SendChanged)->trigger();
    QCOMPARE(statusOf(window),
             QStringLiteral("Timeout (1/10 s): 70000 is not between 0 and 65535!"));
    QCOMPARE(QApplication::focusWidget(), timeout);
    QCOMPARE(timeout->selectedText(), QStringLiteral("70000"));
    timeout->setText(QStringLiteral("0"));
    fieldOf(window, 1009)->setText(QStringLiteral("70000"));
    window.action(CommandId::SendAll)->trigger();
    QCOMPARE(
        statusOf(window),
        QString::fromUtf8("PTT Abfallverzögerung (1/10 s): 70000 is not between 0 and 65535!"));
    QCOMPARE(QApplication::focusWidget(), fieldOf(window, 1009));
    fieldOf(window, 1009)->setText(QStringLiteral("0"));
    window.command(CommandId::PttOff);
    QVERIFY(waitForStatus(window, QStringLiteral("PTT is now OFF")));
    QCOMPARE(emulator->commandLog(), (std::vector<std::string>{"VERSION", "PTTOFF"}));
    timeout->setText(QStringLiteral("0"));  // nothing left to ask about
  }
  eepromImage.close();
}

void EditGuardTest::quitAsksBeforeLosingEdits_data() {
  QTest::addColumn<Closer>("closer");
  QTest::newRow("Escape") << Closer([](MainWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); });
  QTest::newRow("File > Exit") << Closer(
      [](MainWindow& w) { w.action(CommandId::Exit)->trigger(); });
  QTest::newRow("close box") << Closer([](MainWindow& w) { w.close(); });
}

// The first question is answered with Enter on the focused button (Keep), the second with
// Discard; the window then ends with 0.
void EditGuardTest::quitAsksBeforeLosingEdits() {
  QFETCH(Closer, closer);
  MainWindow window;
  fieldOf(window, 1002)->setText(QStringLiteral("7"));
  int asked = 0;
  QString text;
  QString focused;
  std::function<void()> closeAgain;
  const std::function<void(QMessageBox*)> keep = [&](QMessageBox* box) {
    ++asked;
    text = box->text();
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    focused = button ? button->text() : QString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTimer::singleShot(0, closeAgain);
  };
  closeAgain = [&] {
    QVERIFY(window.isVisible());  // kept: the window stays
    QCOMPARE(fieldOf(window, 1002)->text(), QStringLiteral("7"));
    onQuestion([&](QMessageBox* box) {
      ++asked;
      for (QAbstractButton* button : box->buttons())
        if (button->text() == QStringLiteral("Discard")) button->click();
    });
    closer(window);
  };
  onQuestion(keep);
  QTimer::singleShot(0, [&] { closer(window); });
  QCOMPARE(window.exec(), 0);
  QCOMPARE(asked, 2);
  QCOMPARE(text, QStringLiteral("Discard the changes not sent to the board?"));
  QCOMPARE(focused, QStringLiteral("Keep"));
  QVERIFY(!window.isVisible());
}

QTEST_MAIN(EditGuardTest)
#include "EditGuardTest.moc"
