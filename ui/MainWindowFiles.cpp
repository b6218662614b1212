// Open and Save as: run on the window's thread, never while a job holds the image.
#include <QFile>
#include <QFileDialog>
#include <mutex>

#include "image/EepromImage.h"
#include "image/ImageLock.h"
#include "ui/MainWindow.h"

namespace {
const QString BusyText = QStringLiteral("Busy: AVR-Job is running, please try again later");
}  // namespace

// The one dialog of the run starts from the last chosen name and filter.
bool MainWindow::runFileDialog(bool save) {
  fileDialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  fileDialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  fileDialog->setDefaultSuffix(QString());  // the name is used exactly as chosen
  fileDialog->selectNameFilter(fileFilter);
  if (!fileName.isEmpty()) fileDialog->selectFile(fileName);
  if (fileDialog->exec() != QDialog::Accepted) return false;
  const QStringList chosen = fileDialog->selectedFiles();
  if (chosen.isEmpty()) return false;
  fileName = chosen.first();
  fileFilter = fileDialog->selectedNameFilter();
  return true;
}

void MainWindow::openFile() {
  if (!runFileDialog(false)) return;
  std::unique_lock lock(imageLock, std::try_to_lock);
  if (!lock.owns_lock()) return showItemText(StatusLineId, BusyText);
  const bool loaded = eepromImage.loadFile(QFile::encodeName(fileName).constData());
  // The form shows the image whatever the load achieved, then its failure.
  showFormValues(worker.lastVersionReply());
  if (!loaded) showItemText(StatusLineId, QStringLiteral("Error on open of file"));
}

void MainWindow::saveFileAs() {
  if (!runFileDialog(true)) return;
  std::unique_lock lock(imageLock, std::try_to_lock);
  if (!lock.owns_lock()) return showItemText(StatusLineId, BusyText);
  storeFormValues();
  if (!eepromImage.saveFile(QFile::encodeName(fileName).constData()))
    showItemText(StatusLineId, QStringLiteral("Error on save of file"));
}
