// SPDX-License-Identifier: GPL-3.0-or-later
// Open and Save as through the real file dialog: round trip, cancel, failures, and refusal while
// a job holds the image.
#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "UiTestSupport.h"
#include "session/CommandIds.h"
#include "tests/support/JobHoldingImage.h"

namespace {

const QString BusyText = QStringLiteral("Busy: AVR-Job is running, please try again later");

// The names the dialog lists in its current folder once name appears there (or after 5 s).
QStringList listingWith(QFileDialog* dialog, const QString& name) {
  QStringList names;
  auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
  QElapsedTimer clock;
  clock.start();
  while (list && !names.contains(name) && clock.elapsed() < 5000) {
    QTest::qWait(10);
    names.clear();
    const QModelIndex folder = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(folder); ++row)
      names << list->model()->index(row, 0, folder).data().toString();
  }
  return names;
}

QByteArray imageBytes() {
  return QByteArray(reinterpret_cast<const char*>(eepromImage.bytes), ImageSize);
}

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    clearImage();
    window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
  }
  void cleanup() { delete window; }

  // First: a file dialog that an earlier case's watch finds first would be confirmed by it.
  void aTypedNameLeavesNoTrap_data();
  void aTypedNameLeavesNoTrap();

  void saveAsThenOpenRoundTrip();
  void saveAsReplacesWithoutQuestion();
  void openThenCancelChangesNothing();
  void openOfUnreadableFileShowsErrorAfterRefresh_data();
  void openOfUnreadableFileShowsErrorAfterRefresh();
  void saveAsFailureShowsError();
  void fileCommandsRefusedWhileAJobHoldsTheImage();
  void dialogIsBuiltOnFirstUseAndKept();
  void filtersShowTheirTextsAndAllFilesListsNamesWithoutDot();
  void historyFolderIsAmongThePlacesOnceItExists();

 private:
  void saveAs(const QString& path) {
    confirmFileDialog(path);
    window->command(CommandId::SaveAs);
  }

  MainWindow* window = nullptr;
  QTemporaryDir dir;
};

void FileCommandsTest::saveAsThenOpenRoundTrip() {
  const QString path = dir.filePath("settings");  // no extension: none is added
  fieldOf(*window, 1002)->setText("4660");
  fieldOf(*window, 1026)->setText("DB0XYZ");
  buttonOf(*window, 1049)->click();
  bool picked = false;
  onFileDialog([&picked, path](QFileDialog* dialog) {
    picked = pickFileFilter(dialog, "(*.*)");
    chooseInFileDialog(dialog, path);
  });
  window->command(CommandId::SaveAs);
  QVERIFY(picked);
  QVERIFY(QFile::exists(path));
  QVERIFY(!QFile::exists(path + ".eep"));
  QCOMPARE(statusOf(*window), QStringLiteral("Created by Tormalind (Version 2.3.1)"));

  fieldOf(*window, 1002)->setText("7");
  fieldOf(*window, 1026)->setText("");
  buttonOf(*window, 1048)->click();
  clearImage();
  QString offeredName, offeredFilter;
  QFileDialog::FileMode openMode = QFileDialog::AnyFile;
  onFileDialog([&](QFileDialog* dialog) {
    offeredName = dialog->selectedFiles().value(0);
    offeredFilter = dialog->selectedNameFilter();
    openMode = dialog->fileMode();
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog checks the name
  });
  window->command(CommandId::Open);
  QCOMPARE(offeredName, path);  // the dialog starts from the last name and filter of the run
  QCOMPARE(offeredFilter, QStringLiteral("(*.*)"));
  QCOMPARE(openMode, QFileDialog::ExistingFile);
  QCOMPARE(textOf(*window, 1002), QStringLiteral("4660"));
  QCOMPARE(textOf(*window, 1026), QStringLiteral("DB0XYZ"));
  QVERIFY(isChecked(*window, 1049));
  QVERIFY(!isChecked(*window, 1048));
  QCOMPARE(statusOf(*window), QString());  // the last version reply: none yet
}

void FileCommandsTest::saveAsReplacesWithoutQuestion() {
  const QString path = dir.filePath("replaced.eep");
  saveAs(path);
  fieldOf(*window, 1043)->setText("4000000");
  // Should the save ask a question, says no, then cancels the dialog it leaves open; ends with
  // this test.
  bool asked = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &watch, [&asked] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      asked = true;
      box->reject();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && asked) {
      dialog->reject();
    }
  });
  watch.start(5);
  QFile before(path);
  QVERIFY(before.open(QIODevice::ReadOnly));
  const QByteArray first = before.readAll();
  before.close();
  saveAs(path);
  QVERIFY(!asked);
  QFile after(path);
  QVERIFY(after.open(QIODevice::ReadOnly));
  QVERIFY(after.readAll() != first);
}

void FileCommandsTest::openThenCancelChangesNothing() {
  eepromImage.bytes[5] = 17;
  fieldOf(*window, 1002)->setText("99");
  window->setItemText(StatusLineId, "Reset executed");
  const QByteArray image = imageBytes();
  onFileDialog([](QFileDialog* dialog) { dialog->reject(); });
  window->command(CommandId::Open);
  QCOMPARE(textOf(*window, 1002), QStringLiteral("99"));
  QCOMPARE(textOf(*window, 1003), QStringLiteral("0"));
  QCOMPARE(statusOf(*window), QStringLiteral("Reset executed"));
  QCOMPARE(imageBytes(), image);
}

void FileCommandsTest::aTypedNameLeavesNoTrap_data() {
  QTest::addColumn<int>("command");
  QTest::addColumn<bool>("confirmed");
  QTest::newRow("Open, confirmed") << int(CommandId::Open) << true;
  QTest::newRow("Open, cancelled") << int(CommandId::Open) << false;
  QTest::newRow("Save as, confirmed") << int(CommandId::SaveAs) << true;
  QTest::newRow("Save as, cancelled") << int(CommandId::SaveAs) << false;
}

// A name typed into the dialog opens its completion list. Closed with the dialog, it held the
// keyboard and the screen reader's focus: nothing reached the window any more.
void FileCommandsTest::aTypedNameLeavesNoTrap() {
  QFETCH(int, command);
  QFETCH(bool, confirmed);
  const QTemporaryDir dir;
  const QString saved = dir.filePath(QStringLiteral("saved.eep"));
  for (const QString& name : {saved, dir.filePath(QStringLiteral("second.eep"))}) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(":00000001FF\r\n");
  }
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  QWidget* field = window->control(1002);
  field->setFocus(Qt::TabFocusReason);
  bool listShown = false;
  // The dialog is closed from a timer of the dialog's own loop once the list shows (or after
  // 5 s): no loop of the test's inside it.
  QTimer finish;
  QElapsedTimer typed;
  onFileDialog([&](QFileDialog* dialog) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->clear();
    QTest::keyClicks(name, dir.filePath(QStringLiteral("s")));
    typed.start();
    connect(&finish, &QTimer::timeout, dialog, [&, dialog, name] {
      listShown = name->completer() && name->completer()->popup()->isVisible();
      if (!listShown && typed.elapsed() < 5000) return;
      finish.stop();
      name->setText(saved);
      if (confirmed)
        static_cast<QDialog*>(dialog)->accept();
      else
        dialog->reject();
    });
    finish.start(5);
  });
  window->command(command);
  QVERIFY2(listShown, "the dialog showed no completion list");
  QCOMPARE(QApplication::activePopupWidget(), nullptr);
  for (QWidget* top : QApplication::topLevelWidgets())
    QVERIFY2(!(top->isVisible() && top->windowType() == Qt::Popup), qPrintable(top->objectName()));
  QTRY_COMPARE(QApplication::focusWidget(), field);
}

// A file beyond what the reader takes, and files that are no configuration (their colons pass
// for records, /etc/passwd's shape among them): image and flags stay, the form shows the image.
void FileCommandsTest::openOfUnreadableFileShowsErrorAfterRefresh_data() {
  QTest::addColumn<QString>("path");
  const QString data = QStringLiteral(QUORVANE_TEST_DATA "/");
  QTest::newRow("too large") << QString();
  for (const char* name : {"passwd", "table.csv", "catalogue.mo", "module.pyc"})
    QTest::newRow(name) << data + QLatin1String(name);
}

void FileCommandsTest::openOfUnreadableFileShowsErrorAfterRefresh() {
  QFETCH(QString, path);
  if (path.isEmpty()) {
    path = dir.filePath("huge.eep");  // beyond what the reader takes
    QFile huge(path);
    QVERIFY(huge.open(QIODevice::WriteOnly));
    huge.write(QByteArray(70 * 1024, '0'));
  }
  QVERIFY(QFile::exists(path));
  eepromImage.bytes[1] = 5;
  eepromImage.changed[7] = 1;
  const QByteArray image = imageBytes();
  fieldOf(*window, 1002)->setText("77");  // an unsent edit, replaced by the refresh
  confirmFileDialog(path);
  window->command(CommandId::Open);
  QCOMPARE(imageBytes(), image);
  for (int32_t i = 0; i < ImageSize; ++i) QCOMPARE(eepromImage.changed[i], i == 7 ? 1 : 0);
  QCOMPARE(textOf(*window, 1002), QStringLiteral("5"));
  QCOMPARE(statusOf(*window), QStringLiteral("Error on open of file"));
}

void FileCommandsTest::saveAsFailureShowsError() {
  const QString path = QStringLiteral("/proc/quorvane-cannot-write.eep");
  saveAs(path);
  QVERIFY(!QFile::exists(path));
  QCOMPARE(statusOf(*window), QStringLiteral("Error on save of file"));
}

void FileCommandsTest::fileCommandsRefusedWhileAJobHoldsTheImage() {
  const QString existing = dir.filePath("existing.eep");
  fieldOf(*window, 1002)->setText("1000");
  saveAs(existing);
  QVERIFY(QFile::exists(existing));

  eepromImage.bytes[1] = 9;
  eepromImage.bytes[2] = 0;
  fieldOf(*window, 1002)->setText("321");
  const QByteArray image = imageBytes();
  const QString fresh = dir.filePath("fresh.eep");
  {
    JobHoldingImage job;
    confirmFileDialog(existing);
    window->command(CommandId::Open);
    QCOMPARE(statusOf(*window), BusyText);
    QCOMPARE(textOf(*window, 1002), QStringLiteral("321"));

    window->setItemText(StatusLineId, "");
    saveAs(fresh);
    QCOMPARE(statusOf(*window), BusyText);
    QVERIFY(!QFile::exists(fresh));
    QCOMPARE(imageBytes(), image);
  }
  saveAs(fresh);  // the job has ended: Save as works again
  QVERIFY(QFile::exists(fresh));
}

void FileCommandsTest::dialogIsBuiltOnFirstUseAndKept() {
  QVERIFY(!window->fileDialogIfBuilt());
  QVERIFY(!window->findChild<QFileDialog*>());
  onFileDialog([](QFileDialog* dialog) { dialog->reject(); });
  window->command(CommandId::Open);
  QFileDialog* first = window->fileDialogIfBuilt();
  QVERIFY(first);
  QVERIFY(!first->testOption(QFileDialog::DontUseNativeDialog));  // the platform's where it has one
  QVERIFY(first->testOption(QFileDialog::DontConfirmOverwrite));
  QCOMPARE(first->defaultSuffix(), QString());
  saveAs(dir.filePath("kept.eep"));
  QCOMPARE(window->fileDialogIfBuilt(), first);
  QCOMPARE(window->findChildren<QFileDialog*>().size(), 1);
}

void FileCommandsTest::filtersShowTheirTextsAndAllFilesListsNamesWithoutDot() {
  for (const char* name : {"plain", "one.eep"}) {
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  QStringList types, eepromListing, allListing;
  onFileDialog([&](QFileDialog* dialog) {
    if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      for (int i = 0; i < combo->count(); ++i) types << combo->itemText(i);
    dialog->setDirectory(dir.path());
    eepromListing = listingWith(dialog, "one.eep");
    if (pickFileFilter(dialog, "(*.*)")) allListing = listingWith(dialog, "plain");
    dialog->reject();
  });
  window->command(CommandId::Open);
  QCOMPARE(types, (QStringList{"EEPROM (*.eep)", "(*.*)"}));
  QVERIFY(eepromListing.contains("one.eep"));
  QVERIFY(!eepromListing.contains("plain"));
  QVERIFY(allListing.contains("plain"));
  QVERIFY(allListing.contains("one.eep"));
}

void FileCommandsTest::historyFolderIsAmongThePlacesOnceItExists() {
  delete window;
  const QString history = dir.filePath("history");
  qunsetenv("QUORVANE_HISTORY");
  qputenv("QUORVANE_HISTORY_DIR", QFile::encodeName(history));
  window = new MainWindow;
  qputenv("QUORVANE_HISTORY", "off");
  qunsetenv("QUORVANE_HISTORY_DIR");
  QList<QUrl> before, after;
  onFileDialog([&](QFileDialog* dialog) {
    before = dialog->sidebarUrls();
    dialog->reject();
  });
  window->command(CommandId::Open);  // no record yet: no folder to offer
  QVERIFY(QDir().mkpath(history));
  onFileDialog([&](QFileDialog* dialog) {
    after = dialog->sidebarUrls();
    dialog->reject();
  });
  window->command(CommandId::SaveAs);
  QVERIFY(!before.contains(QUrl::fromLocalFile(history)));
  QCOMPARE(after, before + QList<QUrl>{QUrl::fromLocalFile(history)});

  // Offered on every use, never stored among the places Qt keeps for the user's dialogs.
  QList<QUrl> again;
  onFileDialog([&](QFileDialog* dialog) {
    again = dialog->sidebarUrls();
    dialog->reject();
  });
  window->command(CommandId::Open);
  QCOMPARE(again, after);
  delete window;
  window = nullptr;
  QSettings qtSettings(QSettings::UserScope, QStringLiteral("QtProject"));
  const QStringList stored = qtSettings.value("FileDialog/shortcuts").toStringList();
  QVERIFY(!stored.isEmpty());  // the dialog did store its places
  QVERIFY(!stored.contains(QUrl::fromLocalFile(history).toString()));
}

QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
