// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QMenu>

#include "ui/FormField.h"
#include "ui/PairButton.h"
#include "ui/StatusLine.h"

namespace {

// A single-line edit field's text as screen readers read it. Qt 6.4's own reports every
// character in a text-attribute run of no width; Orca 43 then reads the field's line without its
// last character ("900" for 9000). Here one run without attributes covers the whole text.
class LineTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  LineTextAccessible(QLineEdit* line, QAccessible::Role role) : QAccessibleWidget(line, role) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = line()->isReadOnly();
    state.editable = !line()->isReadOnly();
    state.selectableText = true;
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return line()->text();
    return QAccessibleWidget::text(kind);
  }

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !line()->hasSelectedText()) return;
    *start = line()->selectionStart();
    *end = line()->selectionEnd();
  }
  int selectionCount() const override { return line()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override { line()->deselect(); }
  void setSelection(int, int start, int end) override { line()->setSelection(start, end - start); }
  int cursorPosition() const override { return line()->cursorPosition(); }
  void setCursorPosition(int position) override { line()->setCursorPosition(position); }
  QString text(int start, int end) const override { return line()->text().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(line()->text().size()); }
  // The place of a character in screen coordinates, from the start of the field's text.
  QRect characterRect(int offset) const override {
    const QString all = line()->text();
    if (offset < 0 || offset >= all.size()) return {};
    const QFontMetrics metrics(line()->font());
    const QRect area = line()->contentsRect();
    const QPoint topLeft(area.x() + metrics.horizontalAdvance(all.left(offset)),
                         area.y() + (area.height() - metrics.height()) / 2);
    return {line()->mapToGlobal(topLeft),
            QSize(metrics.horizontalAdvance(all.at(offset)), metrics.height())};
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = line()->mapFromGlobal(point);
    if (!line()->rect().contains(local)) return -1;
    return line()->inputMethodQuery(Qt::ImCursorPosition, QPointF(local)).toInt();
  }
  void scrollToSubstring(int start, int) override { line()->setCursorPosition(start); }
  // The field has no attributes: one run, from the first character to the end.
  QString attributes(int offset, int* start, int* end) const override {
    const int count = characterCount();
    if (offset < 0 || offset > count) {
      *start = *end = -1;
      return {};
    }
    *start = 0;
    *end = count;
    return {};
  }

 protected:
  QLineEdit* line() const { return static_cast<QLineEdit*>(widget()); }
};

// A parameter's edit field: Qt's roles and states, with the text interface above.
class FieldAccessible : public LineTextAccessible, public QAccessibleEditableTextInterface {
 public:
  explicit FieldAccessible(FormField* field)
      : LineTextAccessible(field, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::EditableTextInterface)
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return LineTextAccessible::interface_cast(type);
  }

  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind != QAccessible::Value) return LineTextAccessible::setText(kind, text);
    if (!line()->isReadOnly()) line()->setText(text);
  }

  // QAccessibleEditableTextInterface, as the user's own typing does it.
  void deleteText(int start, int end) override { replaceText(start, end, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    if (line()->isReadOnly()) return;
    QString all = line()->text();
    all.replace(start, end - start, text);
    line()->setText(all);
    line()->setCursorPosition(start + static_cast<int>(text.size()));
  }
};

// The StatusLine as a status bar whose text a screen reader reads.
class StatusLineAccessible : public LineTextAccessible {
 public:
  explicit StatusLineAccessible(StatusLine* line)
      : LineTextAccessible(line, QAccessible::StatusBar) {}

  QAccessible::State state() const override {
    QAccessible::State state = LineTextAccessible::state();
    state.readOnly = true;
    state.editable = false;
    return state;
  }

  // Its one child: the notification of the last text announced.
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(statusLine()->notice()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == statusLine()->notice() ? 0 : -1;
  }

 private:
  StatusLine* statusLine() const { return static_cast<StatusLine*>(widget()); }
};

// The StatusLine's notification: the last text announced, over the StatusLine on the screen.
class StatusNoticeAccessible : public QAccessibleObject {
 public:
  explicit StatusNoticeAccessible(StatusNotice* notice) : QAccessibleObject(notice) {}

  QWindow* window() const override { return lineInterface()->window(); }
  QAccessibleInterface* parent() const override { return lineInterface(); }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? notice()->text : QString();
  }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.readOnly = true;
    return state;
  }
  QRect rect() const override { return lineInterface()->rect(); }

 private:
  StatusNotice* notice() const { return static_cast<StatusNotice*>(object()); }
  QAccessibleInterface* lineInterface() const {
    return QAccessible::queryAccessibleInterface(notice()->parent());
  }
};

// The group of a pair button, nullptr for a button in none.
PairGroup* groupOf(const QWidget* button) {
  const QWidget* form = button->parentWidget();
  if (!form) return nullptr;
  for (PairGroup* group : form->findChildren<PairGroup*>(QString(), Qt::FindDirectChildrenOnly))
    if (group->high == button || group->low == button) return group;
  return nullptr;
}

// The box that holds a check box for screen readers, nullptr for one in none.
BoxGroup* boxOf(const QWidget* button) {
  const QWidget* form = button->parentWidget();
  if (!form) return nullptr;
  for (BoxGroup* group : form->findChildren<BoxGroup*>())
    if (group->members.contains(button)) return group;
  return nullptr;
}

// A button inside a group of its own: checked or not, and pressed as a click presses it.
class GroupedButtonAccessible : public QAccessibleWidget {
 public:
  GroupedButtonAccessible(QAbstractButton* button, QAccessible::Role role)
      : QAccessibleWidget(button, role) {}

  QAccessibleInterface* parent() const override {
    if (PairGroup* group = groupOf(widget())) return QAccessible::queryAccessibleInterface(group);
    if (BoxGroup* group = boxOf(widget()))
      return QAccessible::queryAccessibleInterface(group->box());
    return QAccessibleWidget::parent();
  }

  // The caption where no name is set, as Qt's own buttons say it.
  QString text(QAccessible::Text kind) const override {
    const QString own = QAccessibleWidget::text(kind);
    if (kind != QAccessible::Name || !own.isEmpty()) return own;
    return button()->text().remove(QLatin1Char('&'));
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = button()->isChecked();
    return state;
  }

  QStringList actionNames() const override {
    QStringList names{pressAction()};
    if (role() == QAccessible::CheckBox) names.prepend(toggleAction());
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == pressAction() || name == toggleAction())
      button()->click();
    else
      QAccessibleWidget::doAction(name);
  }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A group box, named by its title. One with a BoxGroup holds that group's check boxes.
class BoxAccessible : public QAccessibleWidget {
 public:
  explicit BoxAccessible(QGroupBox* box) : QAccessibleWidget(box, QAccessible::Grouping) {}

  QString text(QAccessible::Text kind) const override {
    const QString own = QAccessibleWidget::text(kind);
    if (kind != QAccessible::Name || !own.isEmpty()) return own;
    return static_cast<QGroupBox*>(widget())->title().remove(QLatin1Char('&'));
  }

  int childCount() const override {
    return group() ? static_cast<int>(group()->members.size()) : QAccessibleWidget::childCount();
  }
  QAccessibleInterface* child(int index) const override {
    if (!group()) return QAccessibleWidget::child(index);
    if (index < 0 || index >= group()->members.size() || !group()->members[index]) return nullptr;
    return QAccessible::queryAccessibleInterface(group()->members[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!group()) return QAccessibleWidget::indexOfChild(child);
    if (!child) return -1;
    for (qsizetype i = 0; i < group()->members.size(); ++i)
      if (group()->members[i] == child->object()) return static_cast<int>(i);
    return -1;
  }

 private:
  BoxGroup* group() const {
    return widget()->findChild<BoxGroup*>(QString(), Qt::FindDirectChildrenOnly);
  }
};

// The group of a High/Low pair: its two buttons, over both of them on the screen.
class PairGroupAccessible : public QAccessibleObject {
 public:
  explicit PairGroupAccessible(PairGroup* group) : QAccessibleObject(group) {}

  QWindow* window() const override {
    QWidget* top = pairGroup()->form()->window();
    return top ? top->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(pairGroup()->form());
  }
  int childCount() const override { return 2; }
  QAccessibleInterface* child(int index) const override {
    QAbstractButton* button = index == 0   ? pairGroup()->high
                              : index == 1 ? pairGroup()->low
                                           : nullptr;
    return button ? QAccessible::queryAccessibleInterface(button) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == pairGroup()->high) return 0;
    if (child->object() == pairGroup()->low) return 1;
    return -1;
  }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? pairGroup()->name : QString();
  }
  QAccessible::Role role() const override { return QAccessible::Grouping; }
  QAccessible::State state() const override { return {}; }
  QRect rect() const override {
    QRect area;
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* button = child(i)) area |= button->rect();
    return area;
  }

 private:
  PairGroup* pairGroup() const { return static_cast<PairGroup*>(object()); }
};

// The form lists each pair's group where its High button stands, and not the buttons.
class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(FormArea* form) : QAccessibleWidget(form) {}

  int childCount() const override { return static_cast<int>(children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QAccessibleInterface*> all = children();
    return index >= 0 && index < all.size() ? all[index] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return static_cast<int>(children().indexOf(child));
  }

 private:
  QList<QAccessibleInterface*> children() const {
    QList<QAccessibleInterface*> out;
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
      QAccessibleInterface* kid = QAccessibleWidget::child(i);
      auto* button = kid ? qobject_cast<QAbstractButton*>(kid->object()) : nullptr;
      if (button && boxOf(button)) continue;  // inside its box
      PairGroup* group = button ? groupOf(button) : nullptr;
      if (!group)
        out.append(kid);
      else if (group->high == button)
        out.append(QAccessible::queryAccessibleInterface(group));
    }
    return out;
  }
};

QAccessibleInterface* windowRoles(const QString& className, QObject* object) {
  if (className == QLatin1String("StatusLine"))
    return new StatusLineAccessible(static_cast<StatusLine*>(object));
  if (className == QLatin1String("StatusNotice"))
    return new StatusNoticeAccessible(static_cast<StatusNotice*>(object));
  if (className == QLatin1String("PairButton"))
    return new GroupedButtonAccessible(static_cast<PairButton*>(object), QAccessible::RadioButton);
  if (className == QLatin1String("QCheckBox"))
    return new GroupedButtonAccessible(static_cast<QCheckBox*>(object), QAccessible::CheckBox);
  if (className == QLatin1String("QGroupBox"))
    return new BoxAccessible(static_cast<QGroupBox*>(object));
  if (className == QLatin1String("FormField"))
    return new FieldAccessible(static_cast<FormField*>(object));
  if (className == QLatin1String("PairGroup"))
    return new PairGroupAccessible(static_cast<PairGroup*>(object));
  // The program's one window is its main window to a screen reader, not a dialog: Orca looks for
  // the status bar in a main window only.
  if (className == QLatin1String("MainWindow"))
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  if (className == QLatin1String("FormArea"))
    return new FormAccessible(static_cast<FormArea*>(object));
  return nullptr;
}

// The handler that QuietFieldChanges replaced, to pass on what it lets through.
QAccessible::UpdateHandler beforeQuiet = nullptr;

bool isTextChange(QAccessible::Event type) {
  return type == QAccessible::TextInserted || type == QAccessible::TextRemoved ||
         type == QAccessible::TextUpdated || type == QAccessible::TextCaretMoved ||
         type == QAccessible::TextSelectionChanged;
}

void quietUpdate(QAccessibleEvent* event) {
  QObject* source = event->object();
  // The StatusLine's text changes are its announcements.
  if (isTextChange(event->type()) && source != QApplication::focusWidget() &&
      !qobject_cast<StatusLine*>(source))
    return;
  QAccessible::installUpdateHandler(beforeQuiet);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(quietUpdate);
}

void dropUpdate(QAccessibleEvent*) {}

// The handler that was there before focusBehindMenus.
QAccessible::UpdateHandler beforeMenus = nullptr;

// While a menu is open, screen readers are not told of the focus that Qt hands back to the
// form's control behind it: when one menu replaces another (Right, Left), Qt moves the focus to
// the menu bar and back to the control within a millisecond, and Orca read that control instead
// of the new menu. The focus that returns when the last menu closes is told as before.
void focusBehindMenus(QAccessibleEvent* event) {
  if (event->type() == QAccessible::Focus) {
    QWidget* popup = QApplication::activePopupWidget();
    auto* widget = qobject_cast<QWidget*>(event->object());
    if (popup && widget && widget->window() != popup && !qobject_cast<QMenu*>(widget)) return;
  }
  QAccessible::installUpdateHandler(beforeMenus);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(focusBehindMenus);
}

}  // namespace

HeldBackEvents::HeldBackEvents() : ScopedUpdateHandler(dropUpdate) {}

QuietFieldChanges::QuietFieldChanges() : ScopedUpdateHandler(quietUpdate) {
  beforeQuiet = previous();
}

void installAccessibleRoles() {
  static const bool installed = [] {
    QAccessible::installFactory(windowRoles);
    beforeMenus = QAccessible::installUpdateHandler(focusBehindMenus);
    return true;
  }();
  (void)installed;
}
