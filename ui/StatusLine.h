// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>

// The text a screen reader was last told of the StatusLine: its notification, which it speaks
// whenever the notification is shown.
class StatusNotice : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  QString text;
};

// The StatusLine: a read-only edit field that screen readers know as the window's status bar.
// Its texts change silently; what screen readers hear of them the Announcer decides, and tells
// them through announce().
class StatusLine : public QLineEdit {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* parent);

  void showText(const QString& text);
  // Tells screen readers text without the focus moving: the status bar's notification, shown
  // anew, which screen readers such as Orca speak.
  void announce(const QString& text);
  StatusNotice* notice() { return &lastNotice; }

 signals:
  // After each announcement, with the text announced.
  void announced(const QString& text);

 protected:
  // Screen readers hear nothing of the selection it takes or drops with the focus: the focus
  // event says it.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  StatusNotice lastNotice{this};
};
