// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told of the window: names, descriptions and roles of its controls.
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ui/MainWindow.h"

namespace {

QAccessibleInterface* accessibleOf(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget);
}

QString nameOf(QWidget* widget) {
  return accessibleOf(widget)->text(QAccessible::Name);
}

QString descriptionOf(QWidget* widget) {
  return accessibleOf(widget)->text(QAccessible::Description);
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private:
  MainWindow* window = nullptr;

 private slots:
  void init() { window = new MainWindow; }
  void cleanup() { delete window; }

  void fieldsAreNamedByTheirLabels_data();
  void fieldsAreNamedByTheirLabels();
  void everyInputControlHasAName();
};

void AccessibilityTest::fieldsAreNamedByTheirLabels_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("description");
  QTest::newRow("two bytes with a unit") << 1002 << "Timeout (1/10 s)"
                                         << "(1/10) s, 0 to 65535";
  QTest::newRow("one byte without a unit") << 1007 << "Ereignisse bis Ansage"
                                           << "0 to 255";
  QTest::newRow("one byte, non-ASCII label") << 1009 << "PTT Abfallverzögerung (1/10 s)"
                                             << "(1/10) s, 0 to 65535";
  QTest::newRow("call sign") << 1026 << "Morsekennung"
                             << "up to 9 characters";
  QTest::newRow("pin code") << 1020 << "DTMF-Pin-Code"
                            << "up to 4 characters";
  QTest::newRow("signed four bytes") << 1043 << "Quarzfrequenz"
                                     << "Hz, -2147483648 to 2147483647";
  QTest::newRow("readout, frequency") << 1025 << "RogerBeep Frequenz"
                                      << "Hz";
  QTest::newRow("readout, duration") << 1039 << "Morse-Punkt Dauer"
                                     << "ms";
}

void AccessibilityTest::fieldsAreNamedByTheirLabels() {
  QFETCH(int, id);
  QFETCH(QString, name);
  QFETCH(QString, description);
  QWidget* field = window->control(id);
  QCOMPARE(nameOf(field), name);
  QCOMPARE(descriptionOf(field), description);
  // The label on screen reads the same and says whose label it is.
  const QList<QLabel*> labels = window->findChildren<QLabel*>();
  const auto label =
      std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == field; });
  QVERIFY(label != labels.end());
  QCOMPARE((*label)->text(), name);
}

// 30 edit fields (the StatusLine, 25 parameters, 4 readouts), 8 radio buttons, 6 checkboxes.
void AccessibilityTest::everyInputControlHasAName() {
  int inputs = 0;
  QStringList nameless;
  for (QWidget* widget : window->allControls()) {
    if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QAbstractButton*>(widget)) continue;
    ++inputs;
    if (nameOf(widget).isEmpty()) nameless << QString::number(window->idOf(widget));
  }
  QCOMPARE(inputs, 44);
  QCOMPARE(nameless, QStringList());
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
