// SPDX-License-Identifier: GPL-3.0-or-later
// The window in Qt's Fusion style with a high-contrast palette, light on dark and dark on light,
// at 200 %: every radio button, check box and field frame stands out from the window, and the
// focus shows on each kind of control. Runs on offscreen, and under Xvfb in the accessibility
// stage.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>
#include <cmath>

#include "tools/screenshot/HighContrastPalette.h"
#include "ui/HighContrast.h"
#include "ui/MainWindow.h"

namespace {

QPalette highContrast(bool dark) {
  return highContrastPalette(dark);
}

// How many pixels of the control's area on the screenshot differ clearly from the window's
// ground (each channel by more than a third).
int inkPixels(const QImage& shot, const QWidget& window, const QWidget& control, QColor ground) {
  const qreal ratio = shot.devicePixelRatio();
  const QRect area(control.mapTo(&window, QPoint(0, 0)) * ratio, control.size() * ratio);
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      if (std::abs(pixel.red() - ground.red()) > 85 ||
          std::abs(pixel.green() - ground.green()) > 85 ||
          std::abs(pixel.blue() - ground.blue()) > 85)
        ++count;
    }
  return count;
}

QImage grabbed(MainWindow& window) {
  QCoreApplication::processEvents();
  return window.grab().toImage();
}

}  // namespace

class HighContrastTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
  void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

  void everyControlStandsOut_data();
  void everyControlStandsOut();
  void theFocusShowsOnEveryKind_data() { everyControlStandsOut_data(); }
  void theFocusShowsOnEveryKind();
  void theDefaultLookKeepsFusionsOwn();
};

void HighContrastTest::everyControlStandsOut_data() {
  QTest::addColumn<bool>("dark");
  QTest::newRow("light on dark") << true;
  QTest::newRow("dark on light") << false;
}

// Fusion alone draws none of them on black: the unchecked Low buttons, the unticked check boxes
// and the fields' frames were lost; on white they were a faint grey.
void HighContrastTest::everyControlStandsOut() {
  QFETCH(bool, dark);
  QCOMPARE(qApp->devicePixelRatio(), 2.0);
  QApplication::setPalette(highContrast(dark));
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QColor ground = highContrast(dark).color(QPalette::Window);
  const QImage shot = grabbed(window);
  struct Kind {
    const char* what;
    int id;
  };
  // Squelch Low unchecked, Squelch High checked, the 1750 Hz box unticked, a field, a readout.
  const Kind kinds[] = {{"Low button", 1047}, {"High button", 1046}, {"check box", 1052},
                        {"edit field", 1002}, {"readout", 1025},     {"StatusLine", StatusLineId}};
  for (const Kind& kind : kinds) {
    QWidget* control = window.control(kind.id);
    // A frame around the control at the least: its perimeter in device pixels, a quarter of it.
    const int enough = (kind.id == 1047 || kind.id == 1052) ? 20 : 2 * control->width();
    QVERIFY2(inkPixels(shot, window, *control, ground) >= enough, kind.what);
  }
}

// Each kind with the focus looks different from itself without it.
void HighContrastTest::theFocusShowsOnEveryKind() {
  QFETCH(bool, dark);
  QApplication::setPalette(highContrast(dark));
  MainWindow window;
  window.show();
  window.activateWindow();  // an X display without a window manager activates none by itself
  QVERIFY(QTest::qWaitForWindowActive(&window));
  for (int id : {1047, 1046, 1052, 1002, StatusLineId}) {
    QWidget* control = window.control(id);
    window.control(id == 1002 ? 1003 : 1002)->setFocus(Qt::TabFocusReason);
    const QImage before =
        grabbed(window).copy(QRect(control->mapTo(&window, QPoint(0, 0)) * 2, control->size() * 2));
    control->setFocus(Qt::TabFocusReason);
    const QImage after =
        grabbed(window).copy(QRect(control->mapTo(&window, QPoint(0, 0)) * 2, control->size() * 2));
    QVERIFY2(before != after, qPrintable(QString::number(id)));
  }
}

// The frames of their own are for high contrast alone: Fusion's own palette keeps Fusion's look.
void HighContrastTest::theDefaultLookKeepsFusionsOwn() {
  MainWindow window;
  QVERIFY(window.styleSheet().isEmpty());
  QVERIFY(!needsOwnFrames(QApplication::style()->standardPalette(), *QApplication::style()));
  QVERIFY(needsOwnFrames(highContrast(true), *QApplication::style()));
  QVERIFY(needsOwnFrames(highContrast(false), *QApplication::style()));
  // A palette switched while the window is open is followed, both ways.
  QApplication::setPalette(highContrast(true));
  QTRY_VERIFY(!window.styleSheet().isEmpty());
  QApplication::setPalette(QApplication::style()->standardPalette());
  QTRY_VERIFY(window.styleSheet().isEmpty());
}

int main(int argc, char* argv[]) {
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  HighContrastTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "HighContrastTest.moc"
