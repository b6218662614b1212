// SPDX-License-Identifier: GPL-3.0-or-later
// The window wires the form: radio pairs, tone readouts, and the form copies through the seam
// from the window's own thread and from another thread.
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>
#include <atomic>
#include <thread>

#include "UiTestSupport.h"

using FieldTexts = QList<QPair<int, QString>>;

class FormWiringTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    clearImage();
    window = new MainWindow;
  }
  void cleanup() { delete window; }

  void radioPairClicks_data();
  void radioPairClicks();
  void clickedLowButtonIsStored();
  void startupFormStoresItsValues();
  void toneReadoutsFollowSetText_data();
  void toneReadoutsFollowSetText();
  void toneReadoutsFollowTyping();
  void imageToFormShowsImageAndVersionReply();
  void characterFieldRoundTripsEveryByte();
  void seamCallsFromAnotherThreadRunOnTheWindow();
  void seamTextsAreCopied();

 private:
  void setFields(const FieldTexts& fields) {
    for (const auto& [id, text] : fields) fieldOf(*window, id)->setText(text);
  }

  MainWindow* window = nullptr;
};

void FormWiringTest::radioPairClicks_data() {
  QTest::addColumn<QList<int>>("clicks");
  QTest::addColumn<QList<int>>("checked");
  QTest::addColumn<QList<int>>("unchecked");
  QTest::newRow("low checks itself, unchecks high")
      << QList<int>{1047} << QList<int>{1047} << QList<int>{1046};
  QTest::newRow("checked high stays checked")
      << QList<int>{1046} << QList<int>{1046} << QList<int>{1047};
  QTest::newRow("low twice stays checked")
      << QList<int>{1049, 1049} << QList<int>{1049} << QList<int>{1048};
  QTest::newRow("back to high") << QList<int>{1051, 1050} << QList<int>{1050} << QList<int>{1051};
  QTest::newRow("pairs are independent")
      << QList<int>{1057, 1047} << QList<int>{1047, 1048, 1050, 1057}
      << QList<int>{1046, 1049, 1051, 1056};
}

void FormWiringTest::radioPairClicks() {
  QFETCH(QList<int>, clicks);
  QFETCH(QList<int>, checked);
  QFETCH(QList<int>, unchecked);
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  for (int id : clicks) {
    QAbstractButton* button = buttonOf(*window, id);
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect indicator =
        button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
  }
  for (int id : checked) QVERIFY2(isChecked(*window, id), qPrintable(QString::number(id)));
  for (int id : unchecked) QVERIFY2(!isChecked(*window, id), qPrintable(QString::number(id)));
}

void FormWiringTest::clickedLowButtonIsStored() {
  buttonOf(*window, 1049)->click();
  window->formToImage();
  QCOMPARE(eepromImage.bytes[18], uint8_t{0x0D});
}

void FormWiringTest::startupFormStoresItsValues() {
  eepromImage.bytes[0] = 0x5A;
  window->formToImage();
  for (int offset = 0; offset < ImageSize; ++offset) {
    uint8_t expected = 0;
    if (offset == 0) expected = 0x5A;
    if (offset == 18) expected = 0x0F;
    if (offset == 24 || offset == 32) expected = '0';
    QVERIFY2(eepromImage.bytes[offset] == expected, qPrintable(QString::number(offset)));
  }
}

void FormWiringTest::toneReadoutsFollowSetText_data() {
  QTest::addColumn<FieldTexts>("fields");
  QTest::addColumn<QStringList>("readouts");  // 1025, 1027, 1038, 1039
  QTest::newRow("roger beep") << FieldTexts{{1043, "768"}, {1010, "252"}, {1011, "1"}, {1012, "4"}}
                              << QStringList{"128", "15", "Morse disabled", "Morse disabled"};
  QTest::newRow("morse beep") << FieldTexts{{1043, "960"}, {1034, "250"}, {1035, "2"}, {1036, "3"}}
                              << QStringList{"RB disabled", "RB disabled", "12", "125"};
  QTest::newRow("zero divisor at H 255")
      << FieldTexts{{1043, "768"}, {1010, "255"}, {1011, "1"}, {1012, "4"}}
      << QStringList{"No valid value", "No valid value", "Morse disabled", "Morse disabled"};
  QTest::newRow("crystal counts its first nine characters")
      << FieldTexts{{1043, "7680000000"}, {1010, "252"}, {1011, "1"}, {1012, "4"}}
      << QStringList{"128000000", "0", "Morse disabled", "Morse disabled"};
  QTest::newRow("switched off again")
      << FieldTexts{{1043, "768"}, {1010, "252"}, {1011, "1"}, {1012, "4"}, {1011, "0"}}
      << QStringList{"RB disabled", "RB disabled", "Morse disabled", "Morse disabled"};
}

void FormWiringTest::toneReadoutsFollowSetText() {
  QFETCH(FieldTexts, fields);
  QFETCH(QStringList, readouts);
  setFields(fields);
  const QStringList shown = {textOf(*window, 1025), textOf(*window, 1027), textOf(*window, 1038),
                             textOf(*window, 1039)};
  QCOMPARE(shown, readouts);
}

void FormWiringTest::toneReadoutsFollowTyping() {
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  setFields({{1043, "512"}, {1034, "254"}, {1036, "1"}});
  QLineEdit* control = fieldOf(*window, 1035);
  control->setFocus();
  control->selectAll();
  QTest::keyClicks(control, "4");
  QCOMPARE(textOf(*window, 1038), QStringLiteral("1"));
  QCOMPARE(textOf(*window, 1039), QStringLiteral("500"));
  QTest::keyClick(control, Qt::Key_Backspace);  // "" counts as 0: switched off
  QCOMPARE(textOf(*window, 1038), QStringLiteral("Morse disabled"));
}

void FormWiringTest::imageToFormShowsImageAndVersionReply() {
  eepromImage.bytes[1] = 0x34;  // 1002 = 0x1234
  eepromImage.bytes[2] = 0x12;
  eepromImage.bytes[14] = 252;  // the roger beep of 768 Hz crystal: 128 Hz, 15 ms
  eepromImage.bytes[15] = 1;
  eepromImage.bytes[16] = 4;
  eepromImage.bytes[48] = 0x00;
  eepromImage.bytes[49] = 0x03;
  eepromImage.bytes[18] = 0x05;
  eepromImage.bytes[23] = 0x21;
  window->imageToForm("VERSION 2.3.1");
  QCOMPARE(textOf(*window, 1002), QStringLiteral("4660"));
  QCOMPARE(textOf(*window, 1043), QStringLiteral("768"));
  QCOMPARE(textOf(*window, 1025), QStringLiteral("128"));
  QCOMPARE(textOf(*window, 1027), QStringLiteral("15"));
  const QList<int> checked = {1046, 1049, 1050, 1057, 1052, 1062};
  const QList<int> unchecked = {1047, 1048, 1051, 1056, 1058, 1059, 1060, 1061};
  for (int id : checked) QVERIFY2(isChecked(*window, id), qPrintable(QString::number(id)));
  for (int id : unchecked) QVERIFY2(!isChecked(*window, id), qPrintable(QString::number(id)));
  QCOMPARE(statusOf(*window), QStringLiteral("VERSION 2.3.1"));

  // Stored back unedited: the same bytes, no change flag.
  window->formToImage();
  for (int offset = 0; offset < ImageSize; ++offset)
    QVERIFY2(eepromImage.changed[offset] == 0, qPrintable(QString::number(offset)));
}

void FormWiringTest::characterFieldRoundTripsEveryByte() {
  const uint8_t pin[4] = {'A', 0xE4, 'B', 0};
  std::memcpy(eepromImage.bytes + 24, pin, 4);
  const uint8_t morse[9] = {'D', 'B', '0', 0xFF, 'Z', 0x01, 'x', '9', 0x80};
  std::memcpy(eepromImage.bytes + 32, morse, 9);
  window->imageToForm("");
  QCOMPARE(textOf(*window, 1020), QString::fromUtf8("AäB"));
  QCOMPARE(textOf(*window, 1026).size(), 9);
  std::memset(eepromImage.bytes + 24, 0, 17);
  std::memset(eepromImage.changed, 0, sizeof eepromImage.changed);
  window->formToImage();
  QCOMPARE(QByteArray(reinterpret_cast<char*>(eepromImage.bytes + 24), 4),
           QByteArray(reinterpret_cast<const char*>(pin), 4));
  QCOMPARE(QByteArray(reinterpret_cast<char*>(eepromImage.bytes + 32), 9),
           QByteArray(reinterpret_cast<const char*>(morse), 9));
}

void FormWiringTest::seamCallsFromAnotherThreadRunOnTheWindow() {
  eepromImage.bytes[7] = 0x2C;  // 1006 = 300
  eepromImage.bytes[8] = 0x01;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    window->setItemText(StatusLineId, "Connection established:  Reading Byte 0x7!");
    window->imageToForm("VERSION 2.2.3");  // waits until the form shows the image
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 20000) QTest::qWait(1);
  QVERIFY(done);  // else the test ends here: a thread left unjoined aborts it, rather than a hang
  worker.join();
  QCOMPARE(textOf(*window, 1006), QStringLiteral("300"));
  QCOMPARE(statusOf(*window), QStringLiteral("VERSION 2.2.3"));  // after the queued progress

  fieldOf(*window, 1002)->setText("4660");
  done = false;
  std::thread sender([&] {
    window->formToImage();
    done = true;
  });
  clock.restart();
  while (!done && clock.elapsed() < 20000) QTest::qWait(1);
  QVERIFY(done);
  sender.join();
  QCOMPARE(eepromImage.bytes[1], uint8_t{0x34});
  QCOMPARE(eepromImage.bytes[2], uint8_t{0x12});
}

void FormWiringTest::seamTextsAreCopied() {
  std::thread worker([&] {
    char text[40] = "Sending to AVR successful!";
    window->setItemText(StatusLineId, text);
    std::strcpy(text, "overwritten");
    char title[40] = "Quorvane VERSION 2.3.1";
    window->setTitle(title);
    std::strcpy(title, "overwritten");
  });
  worker.join();
  QTRY_COMPARE(statusOf(*window), QStringLiteral("Sending to AVR successful!"));
  QTRY_COMPARE(window->windowTitle(), QStringLiteral("Quorvane VERSION 2.3.1"));
}

QTEST_MAIN(FormWiringTest)
#include "FormWiringTest.moc"
