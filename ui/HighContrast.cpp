// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HighContrast.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Relative luminance as WCAG 2 defines it.
double luminance(const QColor& color) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

QColor mixed(const QColor& ink, const QColor& ground, double share) {
  const auto at = [share](int a, int b) {
    return static_cast<int>(std::lround(a * share + b * (1 - share)));
  };
  return QColor(at(ink.red(), ground.red()), at(ink.green(), ground.green()),
                at(ink.blue(), ground.blue()));
}

// A frame stands between the window and the field's or box's base: 3:1 against both, with a
// margin for the edges a scaled screen blends.
constexpr double Wanted = 3.5;

bool standsOut(const QColor& color, const QPalette& palette) {
  return contrastRatio(color, palette.color(QPalette::Window)) >= Wanted &&
         contrastRatio(color, palette.color(QPalette::Base)) >= Wanted;
}

bool isHighContrast(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  const double ground = luminance(window);
  return (ground <= 0.01 || ground >= 0.95) &&
         contrastRatio(palette.color(QPalette::WindowText), window) >= 15 &&
         contrastRatio(palette.color(QPalette::Text), palette.color(QPalette::Base)) >= 15;
}

// The lightest shade of the text colour over the window that stands out; the text colour itself
// in high contrast.
QColor frameColor(const QPalette& palette) {
  const QColor ink = palette.color(QPalette::WindowText);
  if (isHighContrast(palette)) return ink;
  for (double share = 0.5; share < 1.0; share += 0.05) {
    const QColor shade = mixed(ink, palette.color(QPalette::Window), share);
    if (standsOut(shade, palette)) return shade;
  }
  return ink;
}

QColor focusColor(const QPalette& palette) {
  const QColor highlight = palette.color(QPalette::Highlight);
  return standsOut(highlight, palette) ? highlight : palette.color(QPalette::WindowText);
}

// Sizes in device-independent pixels: they grow with the scale factor. %1 the frames, %2 the
// focus, %3 a checked mark.
const char* const OwnFrames = R"(
QLineEdit { border: 1px solid %1; padding: 1px 2px; }
QLineEdit:focus { border: 2px solid %2; padding: 0px 1px; }
QRadioButton::indicator, QCheckBox::indicator {
  width: 7px; height: 7px; padding: 2px; background-clip: content;
  border: 1px solid %1; background-color: palette(base);
}
QRadioButton::indicator { border-radius: 6px; }
QRadioButton::indicator:checked, QCheckBox::indicator:checked { background-color: %3; }
QRadioButton::indicator:checked { background-clip: border; }
QRadioButton::indicator:focus, QCheckBox::indicator:focus { border: 2px solid %2; padding: 1px; }
QGroupBox { border: 1px solid %1; border-radius: 2px; margin-top: 0.5em; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0px 2px; }
QMenu { border: 1px solid %1; }
)";

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette highContrastPalette(bool dark) {
  QPalette palette;
  const QColor ground(dark ? Qt::black : Qt::white), ink(dark ? Qt::white : Qt::black);
  const QColor selection = dark ? QColor(0x1a, 0xeb, 0xff) : QColor(0x37, 0x00, 0x6e);
  const QColor disabled = dark ? QColor(0x3f, 0xf2, 0x3f) : QColor(0x60, 0x00, 0x00);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase,
                                   QPalette::Button, QPalette::ToolTipBase})
    palette.setColor(role, ground);
  for (QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
        QPalette::BrightText, QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark})
    palette.setColor(role, ink);
  palette.setColor(QPalette::Highlight, selection);
  palette.setColor(QPalette::HighlightedText, ground);
  palette.setColor(QPalette::Link, dark ? QColor(0xff, 0xff, 0x00) : QColor(0x00, 0x00, 0x9f));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, disabled);
  return palette;
}

DesktopContrast wantedContrast(const QStringList& args, const QString& environment,
                               DesktopContrast desktop) {
  if (environment == QLatin1String("0")) return {false, desktop.dark};
  if (environment == QLatin1String("1") || args.contains(QLatin1String("--high-contrast")))
    return {true, desktop.on ? desktop.dark : true};
  return desktop;
}

void applyContrast(DesktopContrast wanted) {
  if (!wanted.on) return;
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(highContrastPalette(wanted.dark));
}

bool needsOwnFrames(const QStyle& style) {
  return style.name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

QString ownFrames(const QPalette& palette) {
  const QColor frame = frameColor(palette);
  const QColor mark = isHighContrast(palette) ? palette.color(QPalette::WindowText) : frame;
  return QString::fromLatin1(OwnFrames).arg(frame.name(), focusColor(palette).name(), mark.name());
}

// The application's style: the window's own is a style-sheet style once the sheet is set.
void followHighContrast(QWidget& window) {
  static bool following = false;  // setting the sheet changes the style again
  if (following) return;
  following = true;
  const QPalette palette = QApplication::palette(&window);
  const QString wanted = needsOwnFrames(*QApplication::style()) ? ownFrames(palette) : QString();
  if (window.styleSheet() != wanted) window.setStyleSheet(wanted);
  following = false;
}
