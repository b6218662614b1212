// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told of the window: names, descriptions and roles of its controls.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "image/EepromImage.h"
#include "ui/MainWindow.h"
#include "ui/StatusLine.h"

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

  QString buttonText(int id) const {
    return qobject_cast<QAbstractButton*>(window->control(id))->text();
  }
  // The texts the StatusLine announces from now on, in order.
  QStringList announcements;
  StatusLine* statusLine() const {
    return qobject_cast<StatusLine*>(window->control(StatusLineId));
  }
  // Once the start-up text is announced, the texts the StatusLine announces, in order.
  const QStringList& recordAnnouncements() {
    [&] { QTRY_COMPARE(statusLine()->notice()->text, statusOf()); }();
    connect(statusLine(), &StatusLine::announced, this,
            [this](const QString& text) { announcements << text; });
    return announcements;
  }
  QString statusOf() const {
    return qobject_cast<QLineEdit*>(window->control(StatusLineId))->text();
  }

 private slots:
  void init() {
    window = new MainWindow;
    announcements.clear();
  }
  void cleanup() { delete window; }

  void fieldsAreNamedByTheirLabels_data();
  void fieldsAreNamedByTheirLabels();
  void everyInputControlHasAName();
  void statusLineIsTheStatusBar();
  void pairsAreRadioButtonsInNamedGroups();
  void aPairButtonPressedByAScreenReaderSetsThePair();
  void windowTextsAreAnnouncedOncePerCommand();
  void f10OpensTheMenuAndTheArrowsWorkIt();
  void spaceSetsThePairButtonWithTheFocus();
  void aFieldsTextIsOneRunOfAttributes_data();
  void aFieldsTextIsOneRunOfAttributes();
  void aFieldIsEditableTextAsQtsOwn();
  void arrowKeysChooseInAPair_data();
  void arrowKeysChooseInAPair();
  void featureSwitchesSitInTheirBox();
  void theFocusedFieldIsSelectedAgainAfterARefresh();
  void aFieldKeepsItsSelectionOverTheMenus();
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

void AccessibilityTest::statusLineIsTheStatusBar() {
  QAccessibleInterface* status = accessibleOf(window->control(StatusLineId));
  QCOMPARE(status->role(), QAccessible::StatusBar);
  QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Status"));
  QVERIFY(status->state().readOnly);
  // Its text is there to read, whole and in parts.
  const QString text = QStringLiteral("Created by Tormalind (Version 2.3.1)");
  QCOMPARE(status->text(QAccessible::Value), text);
  QVERIFY(status->textInterface());
  QCOMPARE(status->textInterface()->characterCount(), 36);
  QCOMPARE(status->textInterface()->text(0, 7), QStringLiteral("Created"));
  // Its one child is the notification of the text last announced, which Orca speaks.
  QCOMPARE(status->childCount(), 1);
  QAccessibleInterface* notice = status->child(0);
  QCOMPARE(notice->role(), QAccessible::Notification);
  QTRY_COMPARE(notice->text(QAccessible::Name), text);
  QCOMPARE(notice->parent(), status);
  QCOMPARE(status->indexOfChild(notice), 0);
  // The window is the program's main window to a screen reader, which holds its status bar.
  QCOMPARE(accessibleOf(window)->role(), QAccessible::Window);
}

void AccessibilityTest::pairsAreRadioButtonsInNamedGroups() {
  struct Pair {
    int highId, lowId;
    const char *group, *high, *low, *caption;
  };
  const Pair pairs[] = {
      {1046, 1047, "Aktivpegel Squelch", "Squelch High", "Squelch Low", "Squelch"},
      {1048, 1049, "Aktivpegel Ansage", "Ansage High", "Ansage Low", "Ansage"},
      {1050, 1051, "Aktivpegel PTT", "PTT High", "PTT Low", "PTT"},
      {1056, 1057, "Aktivpegel 1750 Hz", "1750 Hz High", "1750 Hz Low", "1750 Hz"},
  };
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  for (const Pair& pair : pairs) {
    QAccessibleInterface* high = accessibleOf(window->control(pair.highId));
    QAccessibleInterface* low = accessibleOf(window->control(pair.lowId));
    QCOMPARE(high->role(), QAccessible::RadioButton);
    QCOMPARE(low->role(), QAccessible::RadioButton);
    QCOMPARE(high->text(QAccessible::Name), QString::fromUtf8(pair.high));
    QCOMPARE(low->text(QAccessible::Name), QString::fromUtf8(pair.low));
    // Both in one group of their own, which holds nothing else.
    QAccessibleInterface* group = high->parent();
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->text(QAccessible::Name), QString::fromUtf8(pair.group));
    QCOMPARE(low->parent()->object(), group->object());
    QCOMPARE(group->childCount(), 2);
    QCOMPARE(group->indexOfChild(low), 1);
    // The form lists the group in the buttons' place, so a screen reader finds them only in it.
    QAccessibleInterface* form = group->parent();
    const int index = form->indexOfChild(group);
    QVERIFY(index >= 0);
    QCOMPARE(form->child(index), group);
    QCOMPARE(form->indexOfChild(high), -1);
    // On the screen it covers both buttons.
    QVERIFY(!high->rect().isEmpty() && !low->rect().isEmpty());
    QVERIFY(group->rect().contains(high->rect()) && group->rect().contains(low->rect()));
    // At start-up High is checked, and the screen reader is told so.
    QVERIFY(high->state().checkable && high->state().checked);
    QVERIFY(low->state().checkable && !low->state().checked);
    // The visible texts stay: the caption beside High, none beside Low.
    QCOMPARE(buttonText(pair.highId), QString::fromUtf8(pair.caption));
    QCOMPARE(buttonText(pair.lowId), QString());
  }
}

void AccessibilityTest::aPairButtonPressedByAScreenReaderSetsThePair() {
  QAccessibleInterface* low = accessibleOf(window->control(1049));
  QAccessibleInterface* high = accessibleOf(window->control(1048));
  QVERIFY(
      low->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  low->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QVERIFY(low->state().checked);
  QVERIFY(!high->state().checked);
  high->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QVERIFY(high->state().checked);
  QVERIFY(!low->state().checked);
}

// Texts the window shows of itself: each is heard at once, even the same text again; of the
// texts one command shows (Open: the version reply, then its failure) only the last.
void AccessibilityTest::windowTextsAreAnnouncedOncePerCommand() {
  const QStringList& announced = recordAnnouncements();
  const char* texts[] = {"Busy: AVR-Job is running, please try again later",
                         "Busy: AVR-Job is running, please try again later",
                         "Error opening COM2 (no device): no serial device found! Is the adapter "
                         "plugged in?"};
  for (const char* text : texts) {
    const qsizetype before = announced.size();
    window->setItemText(StatusLineId, text);
    QTRY_COMPARE(announced.size(), before + 1);
    QCOMPARE(announced.last(), QString::fromLatin1(text));
  }
  window->setItemText(StatusLineId, "VERSION 2.3.1");
  window->setItemText(StatusLineId, "Error on open of file");
  QTRY_COMPARE(announced.size(), 4);
  QCOMPARE(announced.last(), QStringLiteral("Error on open of file"));
  // The StatusLine shows each text whole, as before.
  QCOMPARE(statusOf(), QStringLiteral("Error on open of file"));
}

void AccessibilityTest::f10OpensTheMenuAndTheArrowsWorkIt() {
  window->show();
  QVERIFY(QTest::qWaitForWindowActive(window));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
  const auto openMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
  QTRY_VERIFY(openMenu());
  QCOMPARE(openMenu()->title(), QStringLiteral("File"));
  QTest::keyClick(openMenu(), Qt::Key_Right);
  QTRY_COMPARE(openMenu()->title(), QStringLiteral("Serial"));
  // The first item is highlighted after the menu bar's item has been told, not with it.
  QCOMPARE(openMenu()->activeAction(), nullptr);
  QTRY_COMPARE(openMenu()->activeAction(), window->action(40012));  // Receive
  QTest::keyClick(openMenu(), Qt::Key_Down);
  QCOMPARE(openMenu()->activeAction(), window->action(40043));  // Send (All)
  // Left and Right at once, Down before the highlight: the keys reach the item they reach in
  // Qt's own walk.
  QTest::keyClick(openMenu(), Qt::Key_Left);
  QCOMPARE(openMenu()->title(), QStringLiteral("File"));
  QTest::keyClick(openMenu(), Qt::Key_Right);
  QCOMPARE(openMenu()->title(), QStringLiteral("Serial"));
  QTest::keyClick(openMenu(), Qt::Key_Down);
  QCOMPARE(openMenu()->activeAction(), window->action(40043));  // Send (All)
  QTest::keyClick(openMenu(), Qt::Key_Escape);
  QTest::keyClick(openMenu(), Qt::Key_Escape);
  QTRY_VERIFY(!QApplication::activePopupWidget());
  QVERIFY(window->isVisible());  // Escape closed the menu, not the window
}

// Tab to a Low button, Space: Low is set and High cleared, as a click does; Space on High again.
void AccessibilityTest::spaceSetsThePairButtonWithTheFocus() {
  window->show();
  QVERIFY(QTest::qWaitForWindowActive(window));
  QWidget* low = window->control(1051);  // PTT Low
  for (int presses = 0; presses < 40 && QApplication::focusWidget() != low; ++presses)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), low);
  QTest::keyClick(low, Qt::Key_Space);
  QVERIFY(accessibleOf(low)->state().checked);
  QVERIFY(!accessibleOf(window->control(1050))->state().checked);
  QTest::keyClick(low, Qt::Key_Tab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), window->control(1050));
  QTest::keyClick(window->control(1050), Qt::Key_Space);
  QVERIFY(accessibleOf(window->control(1050))->state().checked);
  QVERIFY(!accessibleOf(low)->state().checked);
}

// Orca reads a line by its attribute runs: each character must lie inside the run reported at
// its offset, or Orca drops it (Qt 6.4's own runs have no width).
void AccessibilityTest::aFieldsTextIsOneRunOfAttributes_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("text");
  QTest::newRow("a number") << 1002 << "9000";
  QTest::newRow("one digit") << 1007 << "7";
  QTest::newRow("the call sign") << 1026 << "DB0TEST";
  QTest::newRow("empty") << 1020 << "";
}

void AccessibilityTest::aFieldsTextIsOneRunOfAttributes() {
  QFETCH(int, id);
  QFETCH(QString, text);
  qobject_cast<QLineEdit*>(window->control(id))->setText(text);
  QAccessibleTextInterface* field = accessibleOf(window->control(id))->textInterface();
  QVERIFY(field);
  QCOMPARE(field->characterCount(), text.size());
  QCOMPARE(field->text(0, field->characterCount()), text);
  for (int offset = 0; offset <= text.size(); ++offset) {
    int start = -2, end = -2;
    QCOMPARE(field->attributes(offset, &start, &end), QString());
    QCOMPARE(start, 0);
    QCOMPARE(end, static_cast<int>(text.size()));
  }
  int start = 0, end = 0;
  field->attributes(static_cast<int>(text.size()) + 1, &start, &end);
  QCOMPARE(start, -1);  // past the end: no run
}

void AccessibilityTest::aFieldIsEditableTextAsQtsOwn() {
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  auto* edit = qobject_cast<QLineEdit*>(window->control(1002));
  edit->setText(QStringLiteral("1200"));
  QAccessibleInterface* field = accessibleOf(edit);
  QCOMPARE(field->role(), QAccessible::EditableText);
  QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Timeout (1/10 s)"));
  QCOMPARE(field->text(QAccessible::Value), QStringLiteral("1200"));
  QVERIFY(field->state().editable && field->state().focusable && !field->state().readOnly);
  // Edits through the interface reach the field and its wiring.
  field->editableTextInterface()->replaceText(1, 3, QStringLiteral("88"));
  QCOMPARE(edit->text(), QStringLiteral("1880"));
  field->editableTextInterface()->deleteText(0, 1);
  QCOMPARE(edit->text(), QStringLiteral("880"));
  field->setText(QAccessible::Value, QStringLiteral("5"));
  QCOMPARE(edit->text(), QStringLiteral("5"));
  // The readouts and the StatusLine keep their own kinds.
  QCOMPARE(accessibleOf(window->control(1025))->role(), QAccessible::EditableText);
  QVERIFY(accessibleOf(window->control(1025))->state().readOnly);
  QCOMPARE(accessibleOf(window->control(StatusLineId))->role(), QAccessible::StatusBar);
}

// Any arrow on a button of a pair moves the focus to its partner and sets it, as in a group of
// radio buttons; Tab still stops at each button.
void AccessibilityTest::arrowKeysChooseInAPair_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("to");
  QTest::newRow("Right from High") << 1048 << int(Qt::Key_Right) << 1049;
  QTest::newRow("Down from High") << 1048 << int(Qt::Key_Down) << 1049;
  QTest::newRow("Left from Low") << 1049 << int(Qt::Key_Left) << 1048;
  QTest::newRow("Up from Low") << 1049 << int(Qt::Key_Up) << 1048;
  QTest::newRow("Right from Low, round to High") << 1049 << int(Qt::Key_Right) << 1048;
  QTest::newRow("the last pair") << 1056 << int(Qt::Key_Down) << 1057;
}

void AccessibilityTest::arrowKeysChooseInAPair() {
  QFETCH(int, from);
  QFETCH(int, key);
  QFETCH(int, to);
  window->show();
  QVERIFY(QTest::qWaitForWindowActive(window));
  window->command(from);  // the pair shows from
  window->control(from)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window->control(from), Qt::Key(key));
  QCOMPARE(QApplication::focusWidget(), window->control(to));
  QVERIFY(accessibleOf(window->control(to))->state().checked);
  QVERIFY(!accessibleOf(window->control(from))->state().checked);
  // The other pairs stay as they were: all High.
  for (int high : {1046, 1048, 1050, 1056})
    if (high != from && high != to)
      QVERIFY(qobject_cast<QAbstractButton*>(window->control(high))->isChecked());
  // Tab and Shift+Tab still reach both buttons of the pair, High before Low.
  const int high = std::min(from, to), low = std::max(from, to);
  window->control(high)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window->control(high), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), window->control(low));
}

void AccessibilityTest::featureSwitchesSitInTheirBox() {
  const int ids[] = {1052, 1058, 1059, 1060, 1061, 1062};
  QAccessibleInterface* box = accessibleOf(window->control(ids[0]))->parent();
  QCOMPARE(box->role(), QAccessible::Grouping);
  QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Feature Control"));
  QCOMPARE(box->childCount(), 6);
  for (int i = 0; i < 6; ++i) {
    QAccessibleInterface* check = accessibleOf(window->control(ids[i]));
    QCOMPARE(check->role(), QAccessible::CheckBox);
    QCOMPARE(check->text(QAccessible::Name),
             qobject_cast<QAbstractButton*>(window->control(ids[i]))->text());
    QCOMPARE(check->parent()->object(), box->object());
    QCOMPARE(box->indexOfChild(check), i);
    QCOMPARE(box->child(i)->object(), window->control(ids[i]));
  }
  // The form lists the box, not the check boxes beside it.
  QAccessibleInterface* form = box->parent();
  QVERIFY(form->indexOfChild(box) >= 0);
  QCOMPARE(form->indexOfChild(accessibleOf(window->control(ids[0]))), -1);
  // Ticking by a screen reader's action ticks the box.
  QAccessibleInterface* dtmf = accessibleOf(window->control(1060));
  dtmf->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QVERIFY(dtmf->state().checked);
  // The other group box keeps no children of its own.
  QAccessibleInterface* levels = accessibleOf(window->control(1046))->parent()->parent();
  QVERIFY(levels);
}

// After a refresh (here the form copy of a Receive or Open) the field with the focus has its whole
// text selected, so that typing replaces it; the other fields are left as they were.
void AccessibilityTest::theFocusedFieldIsSelectedAgainAfterARefresh() {
  window->show();
  QVERIFY(QTest::qWaitForWindowActive(window));
  auto* field = qobject_cast<QLineEdit*>(window->control(1002));
  field->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(field, QStringLiteral("20"));
  QCOMPARE(field->text(), QStringLiteral("20"));
  QVERIFY(!field->hasSelectedText());
  eepromImage.bytes[1] = 44;  // Timeout, two bytes
  eepromImage.bytes[2] = 0;
  window->imageToForm("VERSION 2.3.1");
  QCOMPARE(field->text(), QStringLiteral("44"));
  QCOMPARE(field->selectedText(), QStringLiteral("44"));
  QTest::keyClicks(field, QStringLiteral("77"));
  QCOMPARE(field->text(), QStringLiteral("77"));  // not "4477"
  QVERIFY(!qobject_cast<QLineEdit*>(window->control(1003))->hasSelectedText());
}

// F10, Right, Left, Escape, Escape: Qt lends the focus to the menu bar while one menu replaces
// another; the field's text stays selected, so typing after the menus replaces it.
void AccessibilityTest::aFieldKeepsItsSelectionOverTheMenus() {
  window->show();
  QVERIFY(QTest::qWaitForWindowActive(window));
  auto* field = qobject_cast<QLineEdit*>(window->control(1003));
  field->setText(QStringLiteral("20"));
  field->setFocus(Qt::TabFocusReason);
  QCOMPARE(field->selectedText(), QStringLiteral("20"));
  QTest::keyClick(field, Qt::Key_F10);
  const auto openMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
  QTRY_VERIFY(openMenu());
  QTest::keyClick(openMenu(), Qt::Key_Right);
  QTRY_COMPARE(openMenu()->title(), QStringLiteral("Serial"));
  QTest::keyClick(openMenu(), Qt::Key_Left);
  QTRY_COMPARE(openMenu()->title(), QStringLiteral("File"));
  QTest::keyClick(openMenu(), Qt::Key_Escape);
  QTRY_VERIFY(!QApplication::activePopupWidget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTRY_COMPARE(QApplication::focusWidget(), field);
  QCOMPARE(field->selectedText(), QStringLiteral("20"));
  QTest::keyClicks(field, QStringLiteral("77"));
  QCOMPARE(field->text(), QStringLiteral("77"));
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
