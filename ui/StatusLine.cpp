// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatusLine.h"

#include <QAccessible>

#include "ui/Accessibility.h"

StatusLine::StatusLine(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
}

// The field's own accessibility events are held back: a transfer changes the text with every
// byte, and screen readers hear what announce() tells them instead.
void StatusLine::showText(const QString& text) {
  const HeldBackEvents quiet;
  setText(text);
}

void StatusLine::announce(const QString& text) {
  lastNotice.text = text;
  QAccessibleEvent renamed(&lastNotice, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
  QAccessibleEvent shown(&lastNotice, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
  emit announced(text);
}

void StatusLine::focusInEvent(QFocusEvent* event) {
  const HeldBackEvents quiet;
  QLineEdit::focusInEvent(event);
}

void StatusLine::focusOutEvent(QFocusEvent* event) {
  const HeldBackEvents quiet;
  QLineEdit::focusOutEvent(event);
}
