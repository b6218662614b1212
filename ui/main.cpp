// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QIcon>
#include <memory>
#include <new>

#include "diagnostics/Diagnostics.h"
#include "ui/HighContrast.h"
#include "ui/MainWindow.h"

// Shows the window as a modal dialog; its result is the exit code (0 after every close).
int main(int argc, char* argv[]) {
  // The serial diagnostics on standard output, the file's errors on standard error.
  setDiagnosticSink(standardStreamsSink);
  QApplication app(argc, argv);
  // Ties the window to its menu entry and icon where they are installed (Wayland matches by it).
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvane.quorvane"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quorvane.quorvane")));
  // High contrast as the desktop's switch says, or as asked.
  applyContrast(wantedContrast(QApplication::arguments(),
                               qEnvironmentVariable("QUORVANE_HIGH_CONTRAST"), desktopContrast()));
  std::unique_ptr<MainWindow> window(new (std::nothrow) MainWindow);
  if (!window) return -1;
  return window->exec();
}
