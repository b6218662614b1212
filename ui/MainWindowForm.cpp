// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of the seam and its controls as the session reads and sets them: every
// control change runs on the window's thread, whichever thread asks for it.
#include <QAbstractButton>
#include <QLineEdit>
#include <string>

#include "ui/Accessibility.h"
#include "ui/FormField.h"
#include "ui/MainWindow.h"
#include "ui/StatusLine.h"
#include "ui/WindowThread.h"

namespace {

// The controller's and the files' bytes are single-byte characters: Latin-1 maps each byte to
// one character and back, ASCII to itself.
QString fromBytes(const char* text) {
  return QString::fromLatin1(text ? text : "");
}

std::string toBytes(const QString& text) {
  return text.toLatin1().toStdString();
}

}  // namespace

void MainWindow::setItemText(int32_t controlId, const char* text) {
  const QString copy = fromBytes(text);
  if (onWindowThread()) return showItemText(controlId, copy, fillingForJob);
  runOnThreadOf(this, Caller::GoesOn,
                [this, controlId, copy] { showItemText(controlId, copy, true); });
}

void MainWindow::setTitle(const char* text) {
  const QString copy = fromBytes(text);
  if (onWindowThread()) return setWindowTitle(copy);
  runOnThreadOf(this, Caller::GoesOn, [this, copy] { setWindowTitle(copy); });
}

// The worker waits until the window's thread has filled the form.
void MainWindow::imageToForm(const char* versionReply) {
  if (onWindowThread()) return showImage(versionReply);
  runOnThreadOf(this, Caller::Waits, [this, versionReply] {
    fillingForJob = true;
    showImage(versionReply);
    fillingForJob = false;
  });
}

void MainWindow::showImage(const char* versionReply) {
  const QuietFieldChanges quiet;
  session.showImage(versionReply);
}

void MainWindow::formToImage() {
  if (onWindowThread()) return session.storeForm();
  runOnThreadOf(this, Caller::Waits, [this] { session.storeForm(); });
}

void MainWindow::showItemText(int32_t controlId, const QString& text, bool fromJob) {
  QWidget* widget = control(controlId);
  if (auto* line = qobject_cast<StatusLine*>(widget)) {
    line->showText(text);
    if (fromJob)
      announcer->jobText(text);
    else
      announcer->windowText(text);
  } else if (auto* field = qobject_cast<FormField*>(widget)) {
    field->refresh(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget))
    button->setText(text);
}

// A field's whole text; the form's rules read only as much of it as they take.
std::string MainWindow::itemText(int32_t controlId) const {
  const auto* edit = qobject_cast<const QLineEdit*>(control(controlId));
  return edit ? toBytes(edit->text()) : std::string();
}

bool MainWindow::isChecked(int32_t controlId) const {
  auto* button = qobject_cast<QAbstractButton*>(control(controlId));
  return button && button->isChecked();
}

void MainWindow::setChecked(int32_t controlId, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(control(controlId)))
    button->setChecked(checked);
}
