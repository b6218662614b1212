// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>

#include "ui/PairButton.h"
#include "ui/StatusLine.h"

namespace {

// The StatusLine as a status bar whose text a screen reader reads.
class StatusLineAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit StatusLineAccessible(StatusLine* line)
      : QAccessibleWidget(line, QAccessible::StatusBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.selectableText = true;
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return line()->text();
    return QAccessibleWidget::text(kind);
  }

  // Its one child: the notification of the last text announced.
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(line()->notice()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == line()->notice() ? 0 : -1;
  }

  // QAccessibleTextInterface: a read-only single line.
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
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int start, int) override { line()->setCursorPosition(start); }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  StatusLine* line() const { return static_cast<StatusLine*>(widget()); }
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

// A pair button: a radio button, checked or not, that a click sets as the session rules, inside
// its pair's group.
class PairButtonAccessible : public QAccessibleWidget {
 public:
  explicit PairButtonAccessible(PairButton* button)
      : QAccessibleWidget(button, QAccessible::RadioButton) {}

  QAccessibleInterface* parent() const override {
    if (PairGroup* group = groupOf(widget())) return QAccessible::queryAccessibleInterface(group);
    return QAccessibleWidget::parent();
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = button()->isChecked();
    return state;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == pressAction())
      button()->click();
    else
      QAccessibleWidget::doAction(name);
  }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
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
    return new PairButtonAccessible(static_cast<PairButton*>(object));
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

}  // namespace

QuietFieldChanges::QuietFieldChanges() : previous(QAccessible::installUpdateHandler(quietUpdate)) {
  beforeQuiet = previous;
}

QuietFieldChanges::~QuietFieldChanges() {
  QAccessible::installUpdateHandler(previous);
}

void installAccessibleRoles() {
  static const bool installed = [] {
    QAccessible::installFactory(windowRoles);
    return true;
  }();
  (void)installed;
}
