// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTimer>

// The StatusLine: a read-only edit field that screen readers know as the window's status bar.
// Each new text is announced to them, but a run of texts in quick succession (the progress of a
// transfer, one text per byte) only with its first text, every tenth after it and its last.
class StatusLine : public QLineEdit {
  Q_OBJECT

 public:
  // Texts less than this apart belong to one run.
  static constexpr int RunGapMs = 250;
  static constexpr int AnnounceEvery = 10;

  explicit StatusLine(QWidget* parent);

  void showText(const QString& text);
  // True while the texts shown belong to one run: the last came less than RunGapMs ago.
  bool inRun() const { return runGap.isActive(); }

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
};
