// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatusLine.h"

#include <QAccessible>
#include <algorithm>

namespace {

void dropUpdate(QAccessibleEvent*) {}

bool hasDigit(const QString& word) {
  return std::ranges::any_of(word, [](QChar c) { return c.isDigit(); });
}

// One message with other numbers in it, as the progress texts of a transfer are.
bool sameMessage(const QString& before, const QString& after) {
  const QStringList a = before.split(QLatin1Char(' '));
  const QStringList b = after.split(QLatin1Char(' '));
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !(hasDigit(a[i]) && hasDigit(b[i]))) return false;
  return true;
}

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  runGap.setSingleShot(true);
  runGap.setInterval(RunGapMs);
  connect(&runGap, &QTimer::timeout, this, &StatusLine::runEnded);
}

void StatusLine::showText(const QString& text) {
  runIndex = runGap.isActive() && sameMessage(this->text(), text) ? runIndex + 1 : 0;
  runGap.start();
  // The field's own accessibility events are held back: the StatusLine announces for itself.
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(dropUpdate);
  setText(text);
  QAccessible::installUpdateHandler(previous);
  lastAnnounced = runIndex % AnnounceEvery == 0;
  if (lastAnnounced) announce();
}

// The last text of a run is announced once the run is over.
void StatusLine::runEnded() {
  if (lastAnnounced) return;
  lastAnnounced = true;
  announce();
}

// Tells screen readers of the new text twice over: as the status bar's text change, and as its
// notification shown anew, which screen readers such as Orca speak without the focus moving.
void StatusLine::announce() {
  QAccessibleTextUpdateEvent textChange(this, 0, announcedText, text());
  QAccessible::updateAccessibility(&textChange);
  announcedText = text();
  lastNotice.text = announcedText;
  QAccessibleEvent renamed(&lastNotice, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
  QAccessibleEvent shown(&lastNotice, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
  emit announced(announcedText);
}
