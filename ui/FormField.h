// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

// A parameter's edit field. Screen readers get a text interface of its own for it, and are not
// told of the selection it drops when the focus leaves: Orca would say "Text unselected." of
// the field it just left on every Tab.
class FormField : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
};
