// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs given from the menu, run against the controller emulator end to end.
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include "UiTestSupport.h"
#include "history/HistoryStore.h"
#include "session/CommandIds.h"
#include "tests/support/EmulatorOnPort.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

const QString Received = QStringLiteral("Receiving from AVR successful!");
const QString Progress = QStringLiteral("Connection established:");

QString hexByte(int value) {
  return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QStringList logOf(const ControllerEmulator& emulator) {
  QStringList out;
  for (const std::string& line : emulator.commandLog()) out << QString::fromStdString(line);
  return out;
}

}  // namespace

class DeviceJobsTest : public QObject {
  Q_OBJECT

 private slots:
  // A command job leaves the port open on the global image; each test starts with it closed.
  void init() {
    eepromImage.close();
    clearImage();
  }

  void receiveEditSendUpdate();
  void receiveFromTheMenuLeavesItsRecord();
  void portChecksFollowTheChoice();
  void portChosenDuringAJobServesTheNextJob();
  void closeDuringReceiveCompletesTheReceive();
  void openDuringAJobIsRefused();
  void portItemsNameTheirDevicesEachTimeTheMenuOpens();
};

void DeviceJobsTest::receiveEditSendUpdate() {
  auto emulator = emulatorOnPort("QUORVANE_COM1", false);
  QVERIFY(emulator);
  MainWindow window;
  window.show();
  window.action(CommandId::Receive)->trigger();
  QVERIFY(waitForStatus(window, Received));
  QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane VERSION 2.3.1"));
  const auto bytes = emulator->eeprom();
  const int timeout = bytes[1] | bytes[2] << 8;
  QCOMPARE(textOf(window, 1002), QString::number(timeout));

  const int edited = timeout ^ 0x0101;  // both bytes of the field change
  fieldOf(window, 1002)->setText(QString::number(edited));
  emulator->clearLog();
  window.action(CommandId::SendChanged)->trigger();
  QVERIFY(waitForStatus(window, QStringLiteral("Reset executed")));
  const QStringList expected = {"VERSION", "!01=" + hexByte(edited & 0xFF),
                                "!02=" + hexByte(edited >> 8), "VERSION", "RESET"};
  QCOMPARE(logOf(*emulator), expected);
  QCOMPARE(int(emulator->eeprom()[1]), edited & 0xFF);
  QCOMPARE(int(emulator->eeprom()[2]), edited >> 8);
}

void DeviceJobsTest::receiveFromTheMenuLeavesItsRecord() {
  auto emulator = emulatorOnPort("QUORVANE_COM1", false);
  QVERIFY(emulator);
  QTemporaryDir dir;
  qunsetenv("QUORVANE_HISTORY");
  qputenv("QUORVANE_HISTORY_DIR", QFile::encodeName(dir.path()));
  MainWindow window;
  qputenv("QUORVANE_HISTORY", "off");
  qunsetenv("QUORVANE_HISTORY_DIR");
  window.show();
  window.action(CommandId::Receive)->trigger();
  QVERIFY(waitForStatus(window, Received));
  const HistoryStore store(QFile::encodeName(dir.path()).toStdString());
  QTRY_COMPARE(store.records().size(), size_t{1});
  const StoredRecord record = store.records()[0];
  QCOMPARE(QString::fromStdString(record.board), QStringLiteral("DB0XYZ"));
  QCOMPARE(record.name.kind, RecordKind::Received);
  const auto bytes = emulator->eeprom();
  QVERIFY(std::equal(record.state.bytes, record.state.bytes + ImageSize, bytes.begin()));
}

void DeviceJobsTest::portChecksFollowTheChoice() {
  MainWindow window;
  const struct {
    int chosen;
    int checked;
  } steps[] = {{40040, 40040}, {40040, 40040}, {40041, 40041}, {40038, 40038}, {40038, 40038}};
  for (const auto& step : steps) {
    window.action(step.chosen)->trigger();
    for (int id : {40038, 40039, 40040, 40041})
      QVERIFY2(window.action(id)->isChecked() == (id == step.checked),
               qPrintable(QStringLiteral("chose %1, item %2").arg(step.chosen).arg(id)));
  }
}

void DeviceJobsTest::portChosenDuringAJobServesTheNextJob() {
  auto com1 = emulatorOnPort("QUORVANE_COM1", true);
  auto com3 = emulatorOnPort("QUORVANE_COM3", false);
  QVERIFY(com1 && com3);
  MainWindow window;
  window.show();
  window.command(CommandId::Receive);
  QVERIFY(waitForStatusPrefix(window, Progress));
  window.command(CommandId::PortCom3);
  QVERIFY(window.action(CommandId::PortCom3)->isChecked());
  QVERIFY(!window.action(CommandId::PortCom1)->isChecked());
  QVERIFY(waitForStatus(window, Received));
  QCOMPARE(com1->commandLog().size(), size_t{53});  // the version query and 52 reads
  QVERIFY(com3->commandLog().empty());

  window.setItemText(StatusLineId, "");
  window.command(CommandId::Receive);
  QVERIFY(waitForStatus(window, Received));
  QCOMPARE(com1->commandLog().size(), size_t{53});
  QCOMPARE(com3->commandLog().size(), size_t{53});
  QCOMPARE(com3->commandLog().front(), std::string("VERSION"));
}

void DeviceJobsTest::closeDuringReceiveCompletesTheReceive() {
  auto emulator = emulatorOnPort("QUORVANE_COM1", true);
  QVERIFY(emulator);
  auto bytes = emulator->eeprom();
  bytes[1] = 0x39;  // 1002 = 12345, something the start-up form does not show
  bytes[2] = 0x30;
  emulator->setEeprom(bytes);
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.command(CommandId::Receive);
  QVERIFY(waitForStatusPrefix(window, Progress));
  QElapsedTimer clock;
  clock.start();
  QVERIFY(window.close());  // returns only when the worker has ended
  QVERIFY(clock.elapsed() < 30000);
  QVERIFY(!window.isVisible());
  QCOMPARE(window.result(), 0);
  QCOMPARE(emulator->commandLog().size(), size_t{53});
  QCOMPARE(textOf(window, 1002), QStringLiteral("12345"));  // the form copy was served
}

void DeviceJobsTest::openDuringAJobIsRefused() {
  QTemporaryDir dir;
  const QString path = dir.filePath("one.eep");
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(":01000100AA54\r\n:00000001FF\r\n");
  file.close();
  auto emulator = emulatorOnPort("QUORVANE_COM1", true);
  QVERIFY(emulator);
  MainWindow window;
  window.show();
  window.command(CommandId::Receive);
  QVERIFY(waitForStatusPrefix(window, Progress));
  confirmFileDialog(path);
  window.command(CommandId::Open);
  QCOMPARE(statusOf(window), QStringLiteral("Busy: AVR-Job is running, please try again later"));
  QVERIFY(waitForStatus(window, Received));
  QVERIFY(textOf(window, 1002) != QStringLiteral("170"));
}

void DeviceJobsTest::portItemsNameTheirDevicesEachTimeTheMenuOpens() {
  const char* const variables[] = {"QUORVANE_COM1", "QUORVANE_COM2", "QUORVANE_COM3",
                                   "QUORVANE_COM4"};
  for (const char* variable : variables)
    setenv(variable, (QByteArray("/dev/quorvane-") + variable).constData(), 1);
  MainWindow window;
  window.show();
  QMenu* serial = nullptr;
  for (QAction* top : window.menu()->actions())
    if (top->text() == QStringLiteral("Serial")) serial = top->menu();
  auto* usePort =
      qobject_cast<QMenu*>(window.action(CommandId::PortCom1)->associatedObjects().value(0));
  QVERIFY(serial && usePort && usePort != serial);
  QVERIFY(usePort->toolTipsVisible());

  const int ports[] = {40038, 40039, 40040, 40041};
  struct Opening {
    QMenu* menu;
    const char* com2;
  } openings[] = {{serial, "/dev/quorvane-first"}, {usePort, "/dev/quorvane-second"}};
  for (const Opening& opening : openings) {
    setenv("QUORVANE_COM2", opening.com2, 1);  // the adapter behind Com 2 changed meanwhile
    opening.menu->popup(QPoint(10, 10));
    for (int i = 0; i < 4; ++i) {
      const QString expected = i == 1 ? QString::fromLatin1(opening.com2)
                                      : QStringLiteral("/dev/quorvane-") + variables[i];
      QCOMPARE(window.action(ports[i])->toolTip(), expected);
      QCOMPARE(window.action(ports[i])->statusTip(), expected);
      QCOMPARE(window.action(ports[i])->text(), QStringLiteral("Com %1").arg(i + 1));
    }
    opening.menu->hide();
  }
  for (const char* variable : variables) unsetenv(variable);
}

QTEST_MAIN(DeviceJobsTest)
#include "DeviceJobsTest.moc"
