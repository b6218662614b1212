// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialog of Open and Save as: built on first use, the platform's own where it has one.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "ui/MainWindow.h"
#include "ui/SaveDialog.h"

namespace {

// Qt reads a filter's pattern from its last parentheses and, with the details hidden, shows only
// what stands before them: the user sees the text, the dialog matches the pattern.
QString qtFilter(const FileFilter& filter) {
  return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(filter.text),
                                       QString::fromUtf8(filter.pattern));
}

// Platform dialogs report the filter as it was given, Qt's own dialog as it is shown.
int32_t filterIndexOf(const QString& chosen) {
  for (size_t i = 0; i < FileFilters.size(); ++i)
    if (chosen == qtFilter(FileFilters[i]) || chosen == QString::fromUtf8(FileFilters[i].text))
      return static_cast<int32_t>(i);
  return 0;
}

// The board history among the dialog's places once it exists, so that the configurations kept of
// each board are a click away. A platform's own dialog may keep to its own places. Returns the
// place when it was added, for withdrawHistoryFolder.
QUrl offerHistoryFolder(QFileDialog& dialog, const std::string& folder) {
  const QString path = QFile::decodeName(folder.c_str());
  if (path.isEmpty() || !QFileInfo(path).isDir()) return {};
  const QUrl place = QUrl::fromLocalFile(path);
  QList<QUrl> places = dialog.sidebarUrls();
  if (places.contains(place)) return {};
  places << place;
  dialog.setSidebarUrls(places);
  return place;
}

// Qt stores the dialog's places in the user's settings when the dialog goes, for every program
// that uses its dialog; the history folder of one run (the demo's, $QUORVANE_HISTORY_DIR) would
// stay there for good, one more each time it changes. It is offered anew on every use instead.
void withdrawHistoryFolder(QFileDialog& dialog, const QUrl& place) {
  if (place.isEmpty()) return;
  QList<QUrl> places = dialog.sidebarUrls();
  if (places.removeAll(place) > 0) dialog.setSidebarUrls(places);
}

// What a closed dialog may leave open: the file name's completion list stays on the screen when
// the name was typed and confirmed with Return, holding the keyboard and the screen reader's
// focus, so that no key reached the window any more.
void closeLeftovers(QFileDialog& dialog) {
  for (QCompleter* completer : dialog.findChildren<QCompleter*>())
    if (completer->popup() && completer->popup()->isVisible()) completer->popup()->hide();
  // Any other popup of the dialog's (a file type list); one that stays open ends the loop too.
  for (QWidget* popup = QApplication::activePopupWidget(); popup && dialog.isAncestorOf(popup);) {
    popup->close();
    QWidget* next = QApplication::activePopupWidget();
    if (next == popup) break;
    popup = next;
  }
}

}  // namespace

// No option forces Qt's widgets: QFileDialog uses the platform's dialog where the platform theme
// offers one (GNOME, KDE, Windows, macOS) and its own widgets elsewhere.
QFileDialog* MainWindow::buildFileDialog() {
  auto* dialog = new QFileDialog(this);
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  QStringList filters;
  for (const FileFilter& filter : FileFilters) filters << qtFilter(filter);
  dialog->setNameFilters(filters);
  return dialog;
}

// The one dialog of the run starts from the last chosen name and filter.
bool MainWindow::chooseFile(FileDialogKind kind, FileChoice& choice) {
  if (kind == FileDialogKind::Save) {
    if (const std::optional<bool> chosen = chooseSaveFileOnSystemDialog(this, choice))
      return *chosen;
  }
  if (!fileDialog) fileDialog = buildFileDialog();
  const QUrl offered = offerHistoryFolder(*fileDialog, session.historyFolder());
  const bool save = kind == FileDialogKind::Save;
  fileDialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  fileDialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  fileDialog->setDefaultSuffix(QString());  // the name is used exactly as chosen
  fileDialog->selectNameFilter(qtFilter(FileFilters[choice.filter]));
  if (!choice.name.empty()) fileDialog->selectFile(QFile::decodeName(choice.name.c_str()));
  const QPointer<QWidget> focused = focusWidget();
  const bool accepted = fileDialog->exec() == QDialog::Accepted;
  closeLeftovers(*fileDialog);
  // The window takes the keyboard back from the closed dialog itself, to the control that had
  // it: on an X display whose window manager leaves it nowhere (or with none), the keys went
  // nowhere and a screen reader said nothing more after Save as.
  if (focused) focused->setFocus(Qt::OtherFocusReason);
  activateWindow();
  withdrawHistoryFolder(*fileDialog, offered);
  if (!accepted) return false;
  const QStringList chosen = fileDialog->selectedFiles();
  if (chosen.isEmpty()) return false;
  choice.name = QFile::encodeName(chosen.first()).toStdString();
  choice.filter = filterIndexOf(fileDialog->selectedNameFilter());
  return true;
}

// A listener hears where the file went; the StatusLine keeps its text.
void MainWindow::fileSaved(const std::string& path) {
  announcer->windowText(
      QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(QFile::decodeName(path.c_str()))));
}
