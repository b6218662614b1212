// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QColor;
class QPalette;
class QStyle;
class QWidget;

// WCAG 2's contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// Windows' "High Contrast Black" (dark): white text on black, selections cyan, disabled text
// green; or "High Contrast White": black on white, selections purple, disabled text dark red.
QPalette highContrastPalette(bool dark);

// What the desktop asks for: high contrast or not, and which of the two grounds.
struct DesktopContrast {
  bool on = false;
  bool dark = false;
};
// The desktop's own high-contrast switch where it can be read (one file per system).
DesktopContrast desktopContrast();
// The desktop's switch, overruled by --high-contrast among args or QUORVANE_HIGH_CONTRAST
// (1 on, 0 off) in environment.
DesktopContrast wantedContrast(const QStringList& args, const QString& environment,
                               DesktopContrast desktop);
// Paints the program in Fusion with the high-contrast palette when wanted says so.
void applyContrast(DesktopContrast wanted);

// Qt's Fusion style (Linux's default) draws the frames of radio buttons, check boxes, edit
// fields, group boxes and menus in the window colour darkened: 1.3:1 to 1.8:1 against Fusion's
// own grey, nearly nothing on black or white. Controls need 3:1 to be seen. In Fusion the window
// draws them itself, in a style sheet of colours taken from the palette: frames in a shade of
// the text colour that reaches 3:1 (the text colour itself in high contrast), the focus in the
// highlight where it reaches 3:1.
bool needsOwnFrames(const QStyle& style);
// The style sheet of the frames for palette.
QString ownFrames(const QPalette& palette);
// Sets or clears the window's style sheet as its palette and style ask; call again when either
// changes.
void followHighContrast(QWidget& window);
