// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Receive from a board at a remote site: "Com 1" stands for a network address
// through $QUORVANE_COM1, and the menu stays as it is.
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "UiTestSupport.h"
#include "session/CommandIds.h"
#include "tests/support/Ser2netSite.h"
#include "tools/emulator/ControllerEmulator.h"

class RemoteSiteWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void receiveThroughEitherProtocol();
  void aRefusedAddressEndsTheJobWithOneLine();
  void cleanup() { unsetenv("QUORVANE_COM1"); }
};

namespace {

std::unique_ptr<ControllerEmulator> boardNeedingItsLine() {
  EmulatorConfig config;
  config.requireLine = true;
  auto board = std::make_unique<ControllerEmulator>(config);
  return board->start() ? std::move(board) : nullptr;
}

}  // namespace

void RemoteSiteWindowTest::receiveThroughEitherProtocol() {
  auto rfcBoard = boardNeedingItsLine();
  auto tcpBoard = boardNeedingItsLine();
  auto unused = boardNeedingItsLine();
  QVERIFY(rfcBoard && tcpBoard && unused);
  QTemporaryDir folder;
  Ser2netSite site(rfcBoard->devicePath(), tcpBoard->devicePath(), unused->devicePath(),
                   folder.path().toStdString());
  QVERIFY2(site.ready(), "ser2net did not start");
  const struct {
    std::string address;
    ControllerEmulator& board;
  } remotes[] = {{site.rfc2217(), *rfcBoard}, {site.tcp(), *tcpBoard}};
  for (const auto& remote : remotes) {
    auto bytes = remote.board.eeprom();
    bytes[1] = 0x34;  // Timeout 0x1234 = 4660, told apart from the other board's
    bytes[2] = remote.address == site.tcp() ? 0x56 : 0x12;
    remote.board.setEeprom(bytes);
    setenv("QUORVANE_COM1", remote.address.c_str(), 1);
    MainWindow window;
    window.show();
    window.action(CommandId::Receive)->trigger();
    QVERIFY(waitForStatus(window, QStringLiteral("Receiving from AVR successful!")));
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane VERSION 2.3.1"));
    QCOMPARE(textOf(window, 1002),
             remote.address == site.tcp() ? QStringLiteral("22068") : QStringLiteral("4660"));
  }
}

void RemoteSiteWindowTest::aRefusedAddressEndsTheJobWithOneLine() {
  const std::string address = "rfc2217://127.0.0.1:" + std::to_string(freeLoopbackPort());
  setenv("QUORVANE_COM1", address.c_str(), 1);
  MainWindow window;
  window.show();
  window.action(CommandId::Receive)->trigger();
  QVERIFY(waitForStatus(
      window, QString::fromStdString("Error opening COM1 (" + address + "): connection refused!")));
}

QTEST_MAIN(RemoteSiteWindowTest)
#include "RemoteSiteWindowTest.moc"
