// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>

#include "image/EepromImage.h"
#include "ui/MainWindow.h"

// Text of an edit field; a marker when the id is no edit field.
inline QString textOf(const MainWindow& window, int32_t id) {
  auto* edit = qobject_cast<QLineEdit*>(window.control(id));
  return edit ? edit->text() : QStringLiteral("<no edit field %1>").arg(id);
}

inline QLineEdit* fieldOf(const MainWindow& window, int32_t id) {
  return qobject_cast<QLineEdit*>(window.control(id));
}

inline bool isChecked(const MainWindow& window, int32_t id) {
  auto* button = qobject_cast<QAbstractButton*>(window.control(id));
  return button && button->isChecked();
}

inline QAbstractButton* buttonOf(const MainWindow& window, int32_t id) {
  return qobject_cast<QAbstractButton*>(window.control(id));
}

inline QString statusOf(const MainWindow& window) {
  return textOf(window, StatusLineId);
}

// Serves the event loop until the StatusLine shows expected; false after the time limit, which is
// only there to stop a hang.
inline bool waitForStatus(const MainWindow& window, const QString& expected, int limitMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (statusOf(window) != expected) {
    if (clock.elapsed() > limitMs) return false;
    QTest::qWait(2);
  }
  return true;
}

inline bool waitForStatusPrefix(const MainWindow& window, const QString& prefix,
                                int limitMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!statusOf(window).startsWith(prefix)) {
    if (clock.elapsed() > limitMs) return false;
    QTest::qWait(1);
  }
  return true;
}

// The tests drive Qt's own file dialog, whatever platform theme the machine has; the program
// itself uses the platform's dialog where there is one.
inline const bool WidgetFileDialogs = [] {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  return true;
}();

// Picks the filter the dialog shows as text, as the user does in its file type list.
inline bool pickFileFilter(QFileDialog* dialog, const QString& text) {
  auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  const int index = types ? types->findText(text) : -1;
  if (index < 0) return false;
  types->setCurrentIndex(index);
  emit types->activated(index);
  return true;
}

// Runs action on the file dialog as soon as it is shown modally (the command that shows it
// blocks in the dialog's own event loop).
inline void onFileDialog(std::function<void(QFileDialog*)> action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    action(dialog);
  });
  poll->start(5);
}

// Types path into the dialog's name field and confirms it, as the user does.
inline void chooseInFileDialog(QFileDialog* dialog, const QString& path) {
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    name->setText(path);
  static_cast<QDialog*>(dialog)->accept();  // QFileDialog checks the name
}

inline void confirmFileDialog(const QString& path) {
  onFileDialog([path](QFileDialog* dialog) { chooseInFileDialog(dialog, path); });
}

inline void clearImage() {
  std::memset(eepromImage.bytes, 0, sizeof eepromImage.bytes);
  std::memset(eepromImage.changed, 0, sizeof eepromImage.changed);
}
