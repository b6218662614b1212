// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PairButton.h"

#include <QKeyEvent>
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

// In a pair of two every arrow leads to the other button, which it clicks: the pair follows.
void PairButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool arrow =
      key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  if (!arrow || !partner || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return QRadioButton::keyPressEvent(event);
  const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
  partner->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  partner->click();
}
