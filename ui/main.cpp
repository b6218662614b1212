#include <QApplication>
#include <memory>
#include <new>

#include "ui/MainWindow.h"

// Shows the window as a modal dialog; its result is the exit code (0 after every close).
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  std::unique_ptr<MainWindow> window(new (std::nothrow) MainWindow);
  if (!window) return -1;
  return window->exec();
}
