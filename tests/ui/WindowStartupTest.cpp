// SPDX-License-Identifier: GPL-3.0-or-later
// The window as it stands right after start-up: title, texts, form, menu, focus and layout.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QtTest>

#include "UiTestSupport.h"

class WindowStartupTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { window = new MainWindow; }
  void cleanup() { delete window; }

  void titleAndStatusLine();
  void formIsZeroedWithLevelsHigh();
  void readoutsShowTheOffTexts();
  void labelsCarryTheirExactTexts();
  void menuItemsIdsAndOrder();
  void onlyCom1IsChecked();
  void statusLineHoldsTheFocusFirst();
  void windowIsFixedAndControlsDoNotOverlap();

 private:
  MainWindow* window = nullptr;
};

void WindowStartupTest::titleAndStatusLine() {
  QCOMPARE(window->windowTitle(),
           QStringLiteral("Quorvane for AVR-SW-Version  2.2.0, 2.2.1, 2.2.2, 2.2.3, 2.3.0, 2.3.1"));
  QCOMPARE(statusOf(*window), QStringLiteral("Created by Tormalind (Version 2.3.1)"));
  QVERIFY(fieldOf(*window, StatusLineId)->isReadOnly());
  QCOMPARE(window->font().family(), QStringLiteral("MS Shell Dlg"));
  QCOMPARE(window->font().pointSize(), 8);
}

void WindowStartupTest::formIsZeroedWithLevelsHigh() {
  const int fields[] = {1002, 1005, 1003, 1006, 1004, 1007, 1008, 1009, 1010,
                        1011, 1012, 1014, 1015, 1016, 1020, 1022, 1023, 1024,
                        1026, 1028, 1033, 1034, 1035, 1036, 1043};
  for (int id : fields) {
    QCOMPARE(textOf(*window, id), QStringLiteral("0"));
    QVERIFY(!fieldOf(*window, id)->isReadOnly());
  }
  const int high[] = {1046, 1048, 1050, 1056};
  const int low[] = {1047, 1049, 1051, 1057};
  for (int id : high) QVERIFY2(isChecked(*window, id), qPrintable(QString::number(id)));
  for (int id : low) QVERIFY2(!isChecked(*window, id), qPrintable(QString::number(id)));
  const int features[] = {1052, 1058, 1059, 1060, 1061, 1062};
  for (int id : features) {
    QVERIFY(qobject_cast<QCheckBox*>(window->control(id)));
    QVERIFY(!isChecked(*window, id));
  }
}

void WindowStartupTest::readoutsShowTheOffTexts() {
  const struct {
    int id;
    const char* text;
  } readouts[] = {{1025, "RB disabled"},
                  {1027, "RB disabled"},
                  {1038, "Morse disabled"},
                  {1039, "Morse disabled"}};
  for (const auto& r : readouts) {
    QCOMPARE(textOf(*window, r.id), QString::fromLatin1(r.text));
    QVERIFY(fieldOf(*window, r.id)->isReadOnly());
    QCOMPARE(fieldOf(*window, r.id)->focusPolicy(), Qt::NoFocus);
  }
}

void WindowStartupTest::labelsCarryTheirExactTexts() {
  QStringList labels;
  for (QWidget* widget : window->allControls())
    if (auto* label = qobject_cast<QLabel*>(widget)) labels << label->text();
  const char* expected[] = {"Timeout (1/10 s)",
                            "PTT Abfallverzögerung (1/10 s)",
                            "Squelch Offen ohne Verzögerung (1/10 s)",
                            "Startverzögerung (1/10 s)",
                            "Morsekennung",
                            "Quarzfrequenz",
                            "(1/10) s",
                            "Hz",
                            "ms",
                            "High",
                            "Low",
                            "RogerBeep Frequenz",
                            "RogerBeep Dauer",
                            "Morse-Punkt Frequenz",
                            "Morse-Punkt Dauer"};
  for (const char* text : expected) QVERIFY2(labels.contains(QString::fromUtf8(text)), text);

  QStringList groups;
  for (QWidget* widget : window->allControls())
    if (auto* group = qobject_cast<QGroupBox*>(widget)) groups << group->title();
  QCOMPARE(groups, (QStringList{"Aktivpegel", "Feature Control"}));

  QCOMPARE(buttonOf(*window, 1046)->text(), QStringLiteral("Squelch"));
  QCOMPARE(buttonOf(*window, 1056)->text(), QStringLiteral("1750 Hz"));
  QCOMPARE(buttonOf(*window, 1047)->text(), QString());
  QCOMPARE(buttonOf(*window, 1062)->text(), QStringLiteral("Ansage bei PTT-Abfall"));
  QCOMPARE(window->allControls().size(), 96);
}

void WindowStartupTest::menuItemsIdsAndOrder() {
  // menu > item (id), "-" for a separator, a submenu's items behind its name.
  const QStringList expected = {"File>Open...  40009",
                                "File>Save as... 40010",
                                "File>-",
                                "File>Exit 40011",
                                "Serial>Receive 40012",
                                "Serial>Send (All) 40043",
                                "Serial>Send (Update) 40044",
                                "Serial>-",
                                "Serial>Use Port>Com 1 40038",
                                "Serial>Use Port>Com 2 40039",
                                "Serial>Use Port>Com 3 40040",
                                "Serial>Use Port>Com 4 40041",
                                "Test>Call 40025",
                                "Test>CW 40026",
                                "Test>RogerBeep 40027",
                                "PTT>Auto 40028",
                                "PTT>-",
                                "PTT>On 40029",
                                "PTT>Off 40030",
                                "Device>Reset 40032"};
  QStringList found;
  std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
    for (QAction* item : menu->actions()) {
      QVERIFY(item->shortcut().isEmpty());
      QVERIFY(item->isEnabled());
      if (item->menu())
        walk(item->menu(), path + item->text() + ">");
      else if (item->isSeparator())
        found << path + "-";
      else
        found << path + item->text() + " " + item->data().toString();
    }
  };
  QVERIFY(window->menu());
  for (QAction* top : window->menu()->actions()) walk(top->menu(), top->text() + ">");
  QCOMPARE(found, expected);
  QCOMPARE(window->action(40009)->text(), QStringLiteral("Open... "));
}

void WindowStartupTest::onlyCom1IsChecked() {
  const int ports[] = {40038, 40039, 40040, 40041};
  for (int id : ports) QCOMPARE(window->action(id)->isChecked(), id == 40038);
}

void WindowStartupTest::statusLineHoldsTheFocusFirst() {
  window->show();
  QVERIFY(QTest::qWaitForWindowActive(window));
  QCOMPARE(QApplication::focusWidget(), window->control(StatusLineId));

  // Tab order: the StatusLine, the edit fields top to bottom, the pairs, the checkboxes.
  QList<int> expected = {1001, 1002, 1005, 1003, 1006, 1004, 1007, 1008, 1009, 1010,
                         1011, 1012, 1014, 1015, 1016, 1020, 1022, 1023, 1024, 1026,
                         1028, 1033, 1034, 1035, 1036, 1043, 1046, 1047, 1048, 1049,
                         1050, 1051, 1056, 1057, 1052, 1058, 1059, 1060, 1061, 1062};
  QList<int> order;
  for (int i = 0; i < expected.size(); ++i) {
    QWidget* focused = QApplication::focusWidget();
    order << window->idOf(focused);
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  QCOMPARE(order, expected);
}

void WindowStartupTest::windowIsFixedAndControlsDoNotOverlap() {
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  QCOMPARE(window->minimumSize(), window->maximumSize());
  QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(window->menu()->geometry().bottom() < window->control(1002)->mapTo(window, QPoint()).y());

  // Every control lies inside the form, and no two controls that take input overlap.
  const QRect form = window->control(StatusLineId)->parentWidget()->rect();
  QList<QWidget*> inputs;
  for (QWidget* widget : window->allControls()) {
    QVERIFY2(form.contains(widget->geometry()), qPrintable(widget->objectName()));
    if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QGroupBox*>(widget)) inputs << widget;
  }
  for (int i = 0; i < inputs.size(); ++i)
    for (int j = i + 1; j < inputs.size(); ++j)
      QVERIFY(!inputs[i]->geometry().intersects(inputs[j]->geometry()));

  // The StatusLine across the bottom: (7, 370), 371 x 14 dialog units.
  const QRect status = window->control(StatusLineId)->geometry();
  QVERIFY(status.top() > form.height() * 9 / 10);
  QVERIFY(status.width() > form.width() * 9 / 10);
}

QTEST_MAIN(WindowStartupTest)
#include "WindowStartupTest.moc"
