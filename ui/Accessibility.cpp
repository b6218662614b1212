// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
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

// A pair button: a radio button, checked or not, that a click sets as the session rules.
class PairButtonAccessible : public QAccessibleWidget {
 public:
  explicit PairButtonAccessible(PairButton* button)
      : QAccessibleWidget(button, QAccessible::RadioButton) {}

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

QAccessibleInterface* windowRoles(const QString& className, QObject* object) {
  if (className == QLatin1String("StatusLine"))
    return new StatusLineAccessible(static_cast<StatusLine*>(object));
  if (className == QLatin1String("PairButton"))
    return new PairButtonAccessible(static_cast<PairButton*>(object));
  if (className == QLatin1String("PairGroup"))
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
  return nullptr;
}

}  // namespace

void installAccessibleRoles() {
  static const bool installed = [] {
    QAccessible::installFactory(windowRoles);
    return true;
  }();
  (void)installed;
}
