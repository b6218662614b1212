// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FormField.h"

#include "ui/Accessibility.h"

void FormField::focusOutEvent(QFocusEvent* event) {
  const HeldBackEvents quiet;
  QLineEdit::focusOutEvent(event);
}
