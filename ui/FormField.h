// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

// A parameter's edit field. Screen readers get a text interface of its own for it, and are not
// told of the selection it drops when the focus leaves (Orca would say "Text unselected." of
// the field it just left on every Tab) nor of the one it takes when the focus comes: Orca said
// the value and "selected" before the field's name, and then both again. While the menus are open
// the field keeps its selection as it keeps its focus.
class FormField : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

  // Shows text the program sets. With the focus here, screen readers hear it as one change of
  // the whole text, and the field stays as Tab left it, all selected: typing replaces it.
  void refresh(const QString& text);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // The selection held over a visit of the focus to the menu bar: -1 for none.
  int heldStart = -1;
  int heldLength = 0;
};
