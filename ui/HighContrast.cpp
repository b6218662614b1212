// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HighContrast.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Relative luminance and contrast ratio as WCAG 2 defines them.
double luminance(const QColor& color) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Sizes in device-independent pixels: they grow with the scale factor.
const char* const OwnFrames = R"(
QLineEdit { border: 1px solid palette(window-text); padding: 1px 2px; }
QLineEdit:focus { border: 2px solid palette(highlight); padding: 0px 1px; }
QRadioButton::indicator, QCheckBox::indicator {
  width: 7px; height: 7px; padding: 2px; background-clip: content;
  border: 1px solid palette(window-text); background-color: palette(base);
}
QRadioButton::indicator { border-radius: 6px; }
QRadioButton::indicator:checked, QCheckBox::indicator:checked {
  background-color: palette(window-text);
}
QRadioButton::indicator:checked { background-clip: border; }
QRadioButton::indicator:focus, QCheckBox::indicator:focus {
  border: 2px solid palette(highlight); padding: 1px;
}
)";

}  // namespace

// A palette is high-contrast here when its window is black or white (Fusion's own light grey,
// #efefef, is neither), its texts stand out from their grounds at 15:1 or more (black on white
// is 21:1), and Fusion's frames, a shade of the window, miss the 3:1 that outlines need.
bool needsOwnFrames(const QPalette& palette, const QStyle& style) {
  if (style.name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) return false;
  const QColor window = palette.color(QPalette::Window);
  const double ground = luminance(window);
  const bool highContrast =
      (ground <= 0.01 || ground >= 0.95) &&
      contrast(palette.color(QPalette::WindowText), window) >= 15 &&
      contrast(palette.color(QPalette::Text), palette.color(QPalette::Base)) >= 15;
  return highContrast && contrast(window.darker(140), window) < 3;
}

// The application's style: the window's own is a style-sheet style once the sheet is set.
void followHighContrast(QWidget& window) {
  static bool following = false;  // setting the sheet changes the style again
  if (following) return;
  following = true;
  const QString wanted = needsOwnFrames(QApplication::palette(&window), *QApplication::style())
                             ? QString::fromLatin1(OwnFrames)
                             : QString();
  if (window.styleSheet() != wanted) window.setStyleSheet(wanted);
  following = false;
}
