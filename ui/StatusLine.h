// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTimer>

// The text a screen reader was last told of the StatusLine: its notification, which it speaks
// whenever the notification is shown.
class StatusNotice : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  QString text;
};

// The StatusLine: a read-only edit field that screen readers know as the window's status bar.
// Each new text is announced to them, except within a run: texts that follow each other quickly
// and differ only in their numbers, as a transfer's progress does byte by byte. Of a run they
// hear the first text, every tenth and the last.
class StatusLine : public QLineEdit {
  Q_OBJECT

 public:
  // Texts of one run come less than this apart.
  static constexpr int RunGapMs = 250;
  static constexpr int AnnounceEvery = 10;

  explicit StatusLine(QWidget* parent);

  void showText(const QString& text);
  // True for RunGapMs after each text: a text like it would still join its run.
  bool inRun() const { return runGap.isActive(); }
  StatusNotice* notice() { return &lastNotice; }

 signals:
  // After each announcement, with the text announced.
  void announced(const QString& text);

 private:
  void runEnded();
  void announce();

  QTimer runGap;
  int runIndex = 0;           // of the last text within its run
  bool lastAnnounced = true;  // the text shown was announced
  QString announcedText;
  StatusNotice lastNotice{this};
};
