// quorvane-screenshot [output.png]: the window, filled by a Receive from the emulator, as a PNG.
// Also prints how long the window took from construction to being shown.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "session/CommandIds.h"
#include "tools/emulator/ControllerEmulator.h"
#include "ui/MainWindow.h"

namespace {

QString statusText(const MainWindow& window) {
  return static_cast<QLineEdit*>(window.control(StatusLineId))->text();
}

}  // namespace

int main(int argc, char* argv[]) {
  ControllerEmulator emulator;
  if (!emulator.start()) {
    std::fprintf(stderr, "cannot start the emulator\n");
    return 1;
  }
  setenv("QUORVANE_COM1", emulator.devicePath().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QUORVANE_HISTORY", "off", 1);  // the emulator's board is no board of the user's
  QApplication app(argc, argv);
  const QString output =
      argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("quorvane-window.png");

  QElapsedTimer clock;
  clock.start();
  MainWindow window;
  const qint64 constructed = clock.nsecsElapsed();
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  const qint64 shown = clock.nsecsElapsed();
  std::printf("window constructed in %.1f ms, shown in %.1f ms\n", constructed / 1e6, shown / 1e6);

  window.command(CommandId::Receive);
  const QString done = QStringLiteral("Receiving from AVR successful!");
  QElapsedTimer wait;
  wait.start();
  while (statusText(window) != done && wait.elapsed() < 20000) QTest::qWait(20);
  if (statusText(window) != done) {
    std::fprintf(stderr, "no successful Receive: %s\n", qPrintable(statusText(window)));
    return 1;
  }
  QTest::qWait(50);
  if (!window.grab().save(output)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("%s\n", qPrintable(output));
  return 0;
}
