// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatusLine.h"

#include <QAccessible>

namespace {
void dropUpdate(QAccessibleEvent*) {}
}  // namespace

StatusLine::StatusLine(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  runGap.setSingleShot(true);
  runGap.setInterval(RunGapMs);
  connect(&runGap, &QTimer::timeout, this, &StatusLine::runEnded);
}

void StatusLine::showText(const QString& text) {
  runIndex = runGap.isActive() ? runIndex + 1 : 0;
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

// A text change that screen readers speak without the focus moving.
void StatusLine::announce() {
  QAccessibleTextUpdateEvent event(this, 0, announcedText, text());
  QAccessible::updateAccessibility(&event);
  announcedText = text();
  emit announced(announcedText);
}
