// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PairButton.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

// A Low button has no caption, where styles such as Fusion draw the focus: it gets the focus
// frame around its indicator instead, so the focus stays visible.
void PairButton::paintEvent(QPaintEvent* event) {
  QRadioButton::paintEvent(event);
  if (!hasFocus() || !text().isEmpty()) return;
  QStylePainter painter(this);
  QStyleOptionButton button;
  initStyleOption(&button);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = style()
                   ->subElementRect(QStyle::SE_RadioButtonIndicator, &button, this)
                   .adjusted(-2, -2, 2, 2)
                   .intersected(rect());
  focus.backgroundColor = palette().color(backgroundRole());
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}
