// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// The widget that holds the form's controls. Screen readers see its High/Low pairs each in a
// group of its own.
class FormArea : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
};

// A High/Low pair as screen readers see it: a group, named by its row, that holds both buttons.
// It has no widget of its own: the buttons keep their places in the form.
class PairGroup : public QObject {
  Q_OBJECT

 public:
  PairGroup(FormArea* form, QAbstractButton* high, QAbstractButton* low, const QString& name)
      : QObject(form), high(high), low(low), name(name) {}

  FormArea* form() const { return static_cast<FormArea*>(parent()); }

  const QPointer<QAbstractButton> high;
  const QPointer<QAbstractButton> low;
  const QString name;
};

// The check boxes of a group box as screen readers see them: inside the box, which is their
// group, though they stand beside it in the form.
class BoxGroup : public QObject {
  Q_OBJECT

 public:
  BoxGroup(QGroupBox* box, const QList<QAbstractButton*>& members)
      : QObject(box), members(members.begin(), members.end()) {}

  QGroupBox* box() const { return static_cast<QGroupBox*>(parent()); }

  const QList<QPointer<QAbstractButton>> members;
};

// While it lives, the accessibility events go through handler, which passes on what it lets
// through to the handler that was there before.
class ScopedUpdateHandler {
 public:
  explicit ScopedUpdateHandler(QAccessible::UpdateHandler handler)
      : before(QAccessible::installUpdateHandler(handler)) {}
  ~ScopedUpdateHandler() { QAccessible::installUpdateHandler(before); }
  ScopedUpdateHandler(const ScopedUpdateHandler&) = delete;
  ScopedUpdateHandler& operator=(const ScopedUpdateHandler&) = delete;

  QAccessible::UpdateHandler previous() const { return before; }

 private:
  QAccessible::UpdateHandler before;
};

// While it lives, screen readers hear of nothing that happens to the window's controls.
class HeldBackEvents : public ScopedUpdateHandler {
 public:
  HeldBackEvents();
};

// While it lives, screen readers are not told of text changes in fields other than the one with
// the focus: a form filled at once floods them with such events, and Orca then drops what comes
// next, the result on the StatusLine among it. Other events go on to them as before.
class QuietFieldChanges : public ScopedUpdateHandler {
 public:
  QuietFieldChanges();
};

// Gives screen readers the window's own roles: the window as a main window, the StatusLine as
// its status bar, the pair buttons as radio buttons in their groups, the feature check boxes in
// their box, and a text interface of its own for the parameters' edit fields. Once per program;
// later calls do nothing.
void installAccessibleRoles();
