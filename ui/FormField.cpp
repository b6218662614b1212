// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FormField.h"

#include <QAccessible>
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

// The focus event that follows says the field with its text and selection.
void FormField::focusInEvent(QFocusEvent* event) {
  const HeldBackEvents quiet;
  QLineEdit::focusInEvent(event);
  if (heldStart < 0) return;
  setSelection(heldStart, heldLength);
  heldStart = -1;
}

// Qt tells a new text in steps (what went, what came, where the caret and the selection are);
// Orca spoke a part of the new value from them ("200" of 1200).
void FormField::refresh(const QString& text) {
  if (window()->focusWidget() != this) return setText(text);
  const QString before = QLineEdit::text();
  {
    const HeldBackEvents quiet;
    setText(text);
    selectAll();
  }
  if (before == text) return;
  QAccessibleTextUpdateEvent changed(this, 0, before, text);
  QAccessible::updateAccessibility(&changed);
}
