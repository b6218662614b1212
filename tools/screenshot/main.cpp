// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-screenshot [--high-contrast] [--fusion dark|light] [--focus ID] [output.png]: the
// window, filled by a Receive from the emulator, as a PNG. --high-contrast paints it in the
// colours of Windows' High Contrast Black with the Windows style; --fusion in Qt's Fusion style
// (Linux's default) with a high-contrast palette, light on dark or dark on light. --focus moves
// the keyboard focus to control ID with Tab. QT_SCALE_FACTOR=2 renders it at 200 %. Also prints
// how long the window took from construction to being shown.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "session/CommandIds.h"
#include "tools/emulator/ControllerEmulator.h"
#include "ui/HighContrast.h"
#include "ui/MainWindow.h"

namespace {

QString statusText(const MainWindow& window) {
  return static_cast<QLineEdit*>(window.control(StatusLineId))->text();
}

struct Options {
  QString output = QStringLiteral("quorvane-window.png");
  int focusId = 0;
};

// Reads the options; the style and palette options take effect at once.
Options readOptions() {
  Options options;
  const QStringList args = QApplication::arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--high-contrast")) {
      // Windows draws its classic frames in high contrast, from the palette's own colours.
      QApplication::setStyle(QStringLiteral("Windows"));
      QApplication::setPalette(highContrastPalette(true));
    } else if (args[i] == QLatin1String("--fusion") && i + 1 < args.size()) {
      QApplication::setStyle(QStringLiteral("Fusion"));
      QApplication::setPalette(highContrastPalette(args[++i] != QLatin1String("light")));
    } else if (args[i] == QLatin1String("--focus") && i + 1 < args.size()) {
      options.focusId = args[++i].toInt();
    } else {
      options.output = args[i];
    }
  }
  return options;
}

// Receives into the window from the emulator; false, having said why, when it does not succeed.
bool receive(MainWindow& window) {
  window.command(CommandId::Receive);
  const QString done = QStringLiteral("Receiving from AVR successful!");
  QElapsedTimer wait;
  wait.start();
  while (statusText(window) != done && wait.elapsed() < 20000) QTest::qWait(20);
  if (statusText(window) == done) return true;
  std::fprintf(stderr, "no successful Receive: %s\n", qPrintable(statusText(window)));
  return false;
}

// Moves the keyboard focus to control focusId; false, having said why, when it cannot.
bool focusControl(MainWindow& window, int focusId) {
  QWidget* focused = window.control(focusId);
  if (!focused) {
    std::fprintf(stderr, "no control %d\n", focusId);
    return false;
  }
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) return false;
  // Tab from the StatusLine on, as the user does: styles show the focus after a key moved it.
  for (int presses = 0; presses < 60 && QApplication::focusWidget() != focused; ++presses)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  return true;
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
  const Options options = readOptions();

  QElapsedTimer clock;
  clock.start();
  MainWindow window;
  const qint64 constructed = clock.nsecsElapsed();
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  const qint64 shown = clock.nsecsElapsed();
  std::printf("window constructed in %.1f ms, shown in %.1f ms\n", constructed / 1e6, shown / 1e6);

  if (!receive(window)) return 1;
  if (options.focusId != 0 && !focusControl(window, options.focusId)) return 1;
  QTest::qWait(50);
  if (!window.grab().save(options.output)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(options.output));
    return 1;
  }
  std::printf("%s\n", qPrintable(options.output));
  return 0;
}
