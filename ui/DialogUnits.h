// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>

// Converts dialog units to pixels from a font, as the dialog manager does: a horizontal unit is a
// quarter of the average character width, a vertical unit an eighth of the character height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int x(int units) const { return scale(units, charWidth, 4); }
  int y(int units) const { return scale(units, charHeight, 8); }
  QRect rect(int x, int y, int width, int height) const;

 private:
  // Rounded units * base / divisor.
  static int scale(int units, int base, int divisor) {
    return (units * base + divisor / 2) / divisor;
  }

  int charWidth;
  int charHeight;
};
