// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FormField.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMenuBar>

#include "ui/Accessibility.h"

// When one menu replaces another (Right, Left), Qt hands the focus to the menu bar and back to
// this field without a reason that keeps the selection; typing after the menu would then add to
// the text instead of replacing it.
void FormField::focusOutEvent(QFocusEvent* event) {
  const bool toMenuBar = qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
  heldStart = toMenuBar && hasSelectedText() ? selectionStart() : -1;
  heldLength = toMenuBar ? static_cast<int>(selectedText().size()) : 0;
  const HeldBackEvents quiet;
  QLineEdit::focusOutEvent(event);
}

void FormField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (heldStart < 0) return;
  const HeldBackEvents quiet;
  setSelection(heldStart, heldLength);
  heldStart = -1;
}
