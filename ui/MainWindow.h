// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "session/Session.h"
#include "session/SessionWindow.h"
#include "ui/Announcer.h"
#include "ui/DialogLayout.h"

class FormArea;
class QAction;
class QEventLoop;
class QFileDialog;
class QMenuBar;
class QVBoxLayout;
class QWidget;

// The program's one window: the parameter form, the tone readouts, the StatusLine and the menu.
// It shows what the session decides, reads its widgets for it and carries the worker's seam
// calls over to its own thread.
class MainWindow : public QDialog, public SessionWindow {
  Q_OBJECT

 public:
  MainWindow();
  ~MainWindow() override;

  // The control of a dialog id, nullptr for an unknown id.
  QWidget* control(int32_t id) const { return controls.value(id, nullptr); }
  // The id of a control, StaticId for a static text or a foreign widget.
  int32_t idOf(const QWidget* widget) const {
    return controls.key(const_cast<QWidget*>(widget), StaticId);
  }
  // The menu action of a command id, nullptr for an unknown id.
  QAction* action(int32_t commandId) const { return actions.value(commandId, nullptr); }
  QMenuBar* menu() const { return menuBar; }
  // Every control the dialog created, in template order, static texts included.
  const QList<QWidget*>& allControls() const { return templateOrder; }
  // What screen readers are told, and when.
  const Announcer* announcements() const { return announcer; }
  // The file dialog, nullptr until the first Open or Save as.
  QFileDialog* fileDialogIfBuilt() const { return fileDialog; }

  // Runs a command as the menu, the keyboard or a control gives it.
  void command(int32_t id) { session.command(id); }

  // WindowSeam: callable from any thread.
  void setItemText(int32_t controlId, const char* text) override;
  void setTitle(const char* text) override;
  void imageToForm(const char* versionReply) override;
  void formToImage() override;

  void reject() override;

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // SessionWindow: on the window's thread.
  std::string itemText(int32_t controlId) const override;
  bool isChecked(int32_t controlId) const override;
  void setChecked(int32_t controlId, bool checked) override;
  void setMenuCheck(int32_t commandId, bool checked) override;
  void attachMenu() override;
  bool chooseFile(FileDialogKind kind, FileChoice& choice) override;
  void focusControl(int32_t controlId) override;
  bool confirmDiscard(const char* question) override;
  void fileSaved(const std::string& path) override;
  void endWindow() override;
  // SeamServer: the quit's wait runs a local event loop that serves the queued seam calls.
  void serveUntilWoken() override;
  void wake() override;

  void createControls();
  QWidget* createControl(const ControlPlacement& placement);
  void nameControls();
  void setFocusOrder();
  QFileDialog* buildFileDialog();
  void showPortTips();

  bool onWindowThread() const;
  void showImage(const char* versionReply);
  // fromJob: a job showed it (from the worker, or the form it fills), not the window itself.
  void showItemText(int32_t controlId, const QString& text, bool fromJob);

  QVBoxLayout* layoutRoot = nullptr;
  FormArea* formArea = nullptr;
  QMenuBar* menuBar = nullptr;
  QHash<int32_t, QWidget*> controls;
  QHash<int32_t, QAction*> actions;
  QList<QWidget*> templateOrder;
  QFileDialog* fileDialog = nullptr;  // built on first use
  QEventLoop* quitLoop = nullptr;     // while the quit waits
  std::atomic<bool> woken{false};
  bool ending = false;         // endWindow() is closing the window
  bool fillingForJob = false;  // the form shows what a Receive read
  Announcer* announcer = nullptr;
  // Before the session: the worker calls it until the session has stopped the worker.
  std::unique_ptr<JobAnnouncements> jobAnnouncements;
  // Last: its worker calls this window until the session has stopped it.
  Session session{*this};
};
