// SPDX-License-Identifier: GPL-3.0-or-later
// The window in Qt's Fusion style at 200 %: in every palette (Fusion's own, a dark one, high
// contrast light on dark and dark on light) the frames of fields, boxes, buttons, group boxes and
// menus and the focus mark reach 3:1 against what lies around them, measured on screenshots; in
// high contrast every control stands out and the focus shows on each kind. The desktop's switch
// and the program's own turn high contrast on. Runs on offscreen, and under Xvfb in the
// accessibility stage.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>
#include <cmath>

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

QImage grabbed(QWidget& window) {
  QCoreApplication::processEvents();
  return window.grab().toImage();
}

// A dark palette as desktops give Fusion: light grey text on dark grey.
QPalette darkPalette() {
  QPalette palette;
  const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), ink(0xee, 0xee, 0xee);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
    palette.setColor(role, window);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, ink);
  palette.setColor(QPalette::Light, window.lighter(150));
  palette.setColor(QPalette::Midlight, window.lighter(125));
  palette.setColor(QPalette::Mid, window.darker(120));
  palette.setColor(QPalette::Dark, window.darker(150));
  palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  palette.setColor(QPalette::HighlightedText, Qt::black);
  return palette;
}

// The strongest contrast of a pixel in area against ground: an edge drawn there, however its
// scaled pixels blend.
double strongest(const QImage& shot, const QRect& area, const QColor& ground) {
  double best = 1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      best = std::max(best, contrastRatio(shot.pixelColor(x, y), ground));
  return best;
}

// A control's rectangle on the window's screenshot, in device pixels.
QRect onShot(const QWidget& window, const QWidget& control, qreal ratio) {
  return {control.mapTo(&window, QPoint(0, 0)) * ratio, control.size() * ratio};
}

// The band of a rectangle's left edge, a few pixels high around its middle.
QRect leftEdge(const QRect& area, qreal ratio) {
  const int width = static_cast<int>(3 * ratio);
  return {area.left(), area.center().y() - 2, width, 5};
}

// What the frames of one palette measure, against the window's ground beside them.
struct Measured {
  double field, checkBox, radio, group, menu, focusField, focusBox;
};

Measured measure(MainWindow& window) {
  const QImage shot = grabbed(window);
  const qreal ratio = shot.devicePixelRatio();
  QWidget* field = window.control(1002);
  const QRect fieldArea = onShot(window, *field, ratio);
  // The gap between the label and the field.
  const QColor ground =
      shot.pixelColor(fieldArea.left() - static_cast<int>(4 * ratio), fieldArea.center().y());
  const QRect box = onShot(window, *window.control(1052), ratio);
  const QRect indicator(box.topLeft(), QSize(box.height(), box.height()));
  QGroupBox* group = window.findChild<QGroupBox*>();
  Measured m{};
  m.field = strongest(shot, leftEdge(fieldArea, ratio), ground);
  m.checkBox = strongest(shot, indicator, ground);
  m.radio = strongest(shot, onShot(window, *window.control(1047), ratio), ground);
  m.group = strongest(shot, leftEdge(onShot(window, *group, ratio), ratio), ground);
  // The File menu on its own: its border against the menu's ground inside it.
  QMenu* menu = window.menu()->actions().first()->menu();
  menu->popup(window.mapToGlobal(QPoint(0, 0)));
  if (QTest::qWaitForWindowExposed(menu)) {
    const QImage popup = grabbed(*menu);
    const int inside = static_cast<int>(4 * popup.devicePixelRatio());
    m.menu = strongest(popup, QRect(0, popup.height() / 2 - 2, inside / 2, 5),
                       popup.pixelColor(inside, inside));
  }
  menu->hide();
  field->setFocus(Qt::TabFocusReason);
  const QImage focused = grabbed(window);
  m.focusField = strongest(focused, leftEdge(fieldArea, ratio), ground);
  window.control(1052)->setFocus(Qt::TabFocusReason);
  m.focusBox = strongest(grabbed(window), indicator, ground);
  return m;
}

}  // namespace

class HighContrastTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
  void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

  void everyFrameReachesThreeToOne_data();
  void everyFrameReachesThreeToOne();
  void theSwitchesTurnItOn_data();
  void theSwitchesTurnItOn();
  void everyControlStandsOut_data();
  void everyControlStandsOut();
  void theFocusShowsOnEveryKind_data() { everyControlStandsOut_data(); }
  void theFocusShowsOnEveryKind();
  void theFramesFollowThePalette();
};

void HighContrastTest::everyFrameReachesThreeToOne_data() {
  QTest::addColumn<QPalette>("palette");
  QTest::newRow("Fusion's own") << QApplication::style()->standardPalette();
  QTest::newRow("dark") << darkPalette();
  QTest::newRow("high contrast, light on dark") << highContrast(true);
  QTest::newRow("high contrast, dark on light") << highContrast(false);
}

// Measured at 200 % (field, unticked box, Low button, group frame, menu border, focus on a field,
// focus on a box). Fusion's own frames: in its own palette 2.0 1.7 2.3 1.2 3.0 4.7 1.7, in the
// dark one 1.2 1.2 1.3 1.1 1.2 4.5 1.2, in high contrast light on dark 1.0 ... 1.0 (the focus on
// a field 14.0). The window's frames: Fusion's own 3.8 for every frame, 18.3 for the focus (the
// text colour: the highlight, #308cc6, reaches 3.2 only); dark 3.9, focus 10.6; high contrast
// 21.0, focus 14.4 (light on dark) and 15.1 (dark on light).
void HighContrastTest::everyFrameReachesThreeToOne() {
  QFETCH(QPalette, palette);
  QApplication::setPalette(palette);
  MainWindow window;
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  const Measured m = measure(window);
  const struct {
    const char* what;
    double ratio;
  } seen[] = {{"field frame", m.field},
              {"check box", m.checkBox},
              {"radio button", m.radio},
              {"group frame", m.group},
              {"menu border", m.menu},
              {"focus on a field", m.focusField},
              {"focus on a check box", m.focusBox}};
  QString report;
  for (const auto& one : seen)
    report += QStringLiteral(" %1 %2").arg(one.what).arg(one.ratio, 0, 'f', 1);
  qInfo("%s:%s", QTest::currentDataTag(), qPrintable(report));
  for (const auto& one : seen) QVERIFY2(one.ratio >= 3.0, qPrintable(one.what + report));
}

void HighContrastTest::theSwitchesTurnItOn_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("environment");
  QTest::addColumn<bool>("desktopOn");
  QTest::addColumn<bool>("desktopDark");
  QTest::addColumn<bool>("on");
  QTest::addColumn<bool>("dark");
  const QStringList none{"quorvane"}, asked{"quorvane", "--high-contrast"};
  QTest::newRow("nothing asks") << none << "" << false << false << false << false;
  QTest::newRow("the desktop, dark on light") << none << "" << true << false << true << false;
  QTest::newRow("the desktop, light on dark") << none << "" << true << true << true << true;
  QTest::newRow("--high-contrast: light on dark") << asked << "" << false << false << true << true;
  QTest::newRow("--high-contrast keeps the desktop's ground")
      << asked << "" << true << false << true << false;
  QTest::newRow("QUORVANE_HIGH_CONTRAST=1") << none << "1" << false << false << true << true;
  QTest::newRow("QUORVANE_HIGH_CONTRAST=0 overrules the desktop")
      << asked << "0" << true << true << false << true;
  QTest::newRow("another value asks nothing") << none << "yes" << false << false << false << false;
}

void HighContrastTest::theSwitchesTurnItOn() {
  QFETCH(QStringList, args);
  QFETCH(QString, environment);
  QFETCH(bool, desktopOn);
  QFETCH(bool, desktopDark);
  QFETCH(bool, on);
  QFETCH(bool, dark);
  const DesktopContrast wanted = wantedContrast(args, environment, {desktopOn, desktopDark});
  QCOMPARE(wanted.on, on);
  if (on) QCOMPARE(wanted.dark, dark);
}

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

// A palette switched while the window is open is followed: the frames take its colours.
void HighContrastTest::theFramesFollowThePalette() {
  MainWindow window;
  QVERIFY(needsOwnFrames(*QApplication::style()));
  const QString own = window.styleSheet();
  QVERIFY(own.contains(ownFrames(QApplication::palette())));
  QApplication::setPalette(highContrast(true));
  QTRY_COMPARE(window.styleSheet(), ownFrames(highContrast(true)));
  QVERIFY(window.styleSheet().contains(QLatin1String("solid #ffffff")));
  QApplication::setPalette(QApplication::style()->standardPalette());
  QTRY_COMPARE(window.styleSheet(), own);
}

int main(int argc, char* argv[]) {
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  HighContrastTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "HighContrastTest.moc"
