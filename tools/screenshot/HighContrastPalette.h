// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

// Windows' "High Contrast Black" (dark): white text on black, selections cyan, disabled text
// green; or "High Contrast White": black on white, selections purple, disabled text dark red.
inline QPalette highContrastPalette(bool dark) {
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
