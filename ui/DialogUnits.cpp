// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DialogUnits.h"

#include <QFontMetrics>

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The dialog manager's average width: the 52 letters of the alphabet, rounded.
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  charWidth = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  charHeight = metrics.height();
}

QRect DialogUnits::rect(int ux, int uy, int width, int height) const {
  return QRect(x(ux), y(uy), x(width), y(height));
}
