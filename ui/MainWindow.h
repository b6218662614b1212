#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>

#include "device/WindowSeam.h"
#include "ui/DialogLayout.h"
#include "worker/JobWorker.h"
#include "worker/SelectedPort.h"

class QAction;
class QFileDialog;
class QLineEdit;
class QMenuBar;
class QVBoxLayout;
class QWidget;

// The program's one window: the parameter form, the tone readouts, the StatusLine and the menu.
// It owns the worker and is the worker's only way to the user (WindowSeam).
class MainWindow : public QDialog, public WindowSeam {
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

  // Runs a command as the menu, the keyboard or a control gives it.
  void command(int32_t id);
  // Frequency and duration of both tones from the seven source fields.
  void updateToneReadouts();

  // WindowSeam: callable from any thread.
  void setItemText(int32_t controlId, const char* text) override;
  void setTitle(const char* text) override;
  void imageToForm(const char* versionReply) override;
  void formToImage() override;

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void createControls();
  QWidget* createControl(const ControlPlacement& placement);
  void setFocusOrder();
  void setStartupTitle();
  void zeroForm();
  void attachMenu();

  void choosePort(int32_t commandId);
  void radioPairClick(int32_t id);
  void openFile();
  void saveFileAs();
  bool runFileDialog(bool save);

  void quitSequence();
  bool onWindowThread() const;
  void showItemText(int32_t controlId, const QString& text);
  void showFormValues(const char* versionReply);
  void storeFormValues();
  QString fieldText(int32_t id) const;
  int32_t fieldNumber(int32_t id) const;

  QVBoxLayout* layoutRoot = nullptr;
  QWidget* formArea = nullptr;
  QMenuBar* menuBar = nullptr;
  QHash<int32_t, QWidget*> controls;
  QHash<int32_t, QAction*> actions;
  QList<QWidget*> templateOrder;

  SelectedPort selectedPort;
  QFileDialog* fileDialog = nullptr;
  QString fileName;
  QString fileFilter;
  JobWorker worker;
  bool quitting = false;  // the quit loop is waiting for the worker
  bool ending = false;    // done() is closing the window
};
