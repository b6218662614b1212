#include "ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "device/SupportedVersions.h"
#include "form/ParameterTable.h"
#include "form/ToneCalculator.h"
#include "image/EepromImage.h"
#include "ui/CommandIds.h"
#include "ui/DialogUnits.h"
#include "ui/MenuLayout.h"
#include "ui/PairButton.h"

namespace {

const char* const CreditLine = "Created by Tormalind (Version 2.3.1)";

struct JobCommand {
  int32_t commandId;
  JobCode code;
};

constexpr JobCommand JobCommands[] = {
    {CommandId::Receive, JobCode::Receive},
    {CommandId::SendAll, JobCode::SendAll},
    {CommandId::SendChanged, JobCode::SendChanged},
    {CommandId::TestCall, JobCode::TestCall},
    {CommandId::TestCw, JobCode::TestCw},
    {CommandId::TestRogerBeep, JobCode::TestRogerBeep},
    {CommandId::PttAuto, JobCode::PttAuto},
    {CommandId::PttOn, JobCode::PttOn},
    {CommandId::PttOff, JobCode::PttOff},
    {CommandId::Reset, JobCode::Reset},
};

struct PortCommand {
  int32_t commandId;
  const char* portName;
};

constexpr PortCommand PortCommands[] = {
    {CommandId::PortCom1, "COM1"},
    {CommandId::PortCom2, "COM2"},
    {CommandId::PortCom3, "COM3"},
    {CommandId::PortCom4, "COM4"},
};

constexpr int32_t ToneSourceIds[] = {
    RogerBeepTone.halfPeriodId,
    RogerBeepTone.controlId,
    RogerBeepTone.countId,
    MorseTone.halfPeriodId,
    MorseTone.controlId,
    MorseTone.countId,
    CrystalFieldId,
};

bool isToneSource(int32_t id) {
  return std::ranges::find(ToneSourceIds, id) != std::end(ToneSourceIds);
}

const LevelPair* levelPairOf(int32_t id) {
  for (const LevelPair& pair : LevelPairs)
    if (pair.highId == id || pair.lowId == id) return &pair;
  return nullptr;
}

// Menu texts carry no mnemonics: a literal '&' stays a character.
QString menuText(const char* text) {
  return QString::fromUtf8(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QFont dialogFont() {
  QFont font(QStringLiteral("MS Shell Dlg"), 8);
  font.setWeight(QFont::Normal);
  font.setStyleHint(QFont::SansSerif);  // the system's sans where the font is missing
  return font;
}

}  // namespace

MainWindow::MainWindow()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Quorvane"));
  setFont(dialogFont());
  setSizeGripEnabled(false);
  createControls();
  setFocusOrder();

  eepromImage.setStatusTarget(this, StatusLineId);
  fileDialog = new QFileDialog(this);
  fileDialog->setOption(QFileDialog::DontUseNativeDialog);
  fileDialog->setOption(QFileDialog::DontConfirmOverwrite);
  // The first pattern is the one in the description's parentheses; Qt reads it from there.
  fileDialog->setNameFilters({QStringLiteral("EEPROM (*.eep)"), QStringLiteral("(*.*)")});
  fileFilter = fileDialog->nameFilters().first();
  setStartupTitle();
  zeroForm();
  worker.start(*this, selectedPort);
  attachMenu();  // last: no command can arrive before the worker runs
}

MainWindow::~MainWindow() {
  quitSequence();
  if (eepromImage.statusWindow == static_cast<WindowSeam*>(this))
    eepromImage.setStatusTarget(nullptr, 0);
}

void MainWindow::createControls() {
  layoutRoot = new QVBoxLayout(this);
  layoutRoot->setContentsMargins(0, 0, 0, 0);
  layoutRoot->setSpacing(0);
  layoutRoot->setSizeConstraint(QLayout::SetFixedSize);  // no resizing, no maximize
  formArea = new QWidget(this);
  layoutRoot->addWidget(formArea);

  const DialogUnits units(font());
  formArea->setFixedSize(units.x(DialogWidth), units.y(DialogHeight));
  for (const ControlPlacement& placement : dialogLayout()) {
    QWidget* widget = createControl(placement);
    widget->setGeometry(units.rect(placement.x, placement.y, placement.width, placement.height));
    templateOrder.append(widget);
    if (placement.id != StaticId) controls.insert(placement.id, widget);
  }
}

QWidget* MainWindow::createControl(const ControlPlacement& placement) {
  const QString text = QString::fromUtf8(placement.text);
  const int32_t id = placement.id;
  switch (placement.kind) {
    case ControlKind::StatusLine: {
      auto* edit = new QLineEdit(QString::fromLatin1(CreditLine), formArea);
      edit->setReadOnly(true);
      return edit;
    }
    case ControlKind::EditField: {
      auto* edit = new QLineEdit(formArea);
      connect(edit, &QLineEdit::textChanged, this, [this, id] { command(id); });
      return edit;
    }
    case ControlKind::Readout: {
      auto* edit = new QLineEdit(formArea);
      edit->setReadOnly(true);
      edit->setFocusPolicy(Qt::NoFocus);
      return edit;
    }
    case ControlKind::StaticText:
      return new QLabel(text, formArea);
    case ControlKind::GroupBox:
      return new QGroupBox(text, formArea);
    case ControlKind::HighButton:
    case ControlKind::LowButton: {
      auto* button = new PairButton(text, formArea);
      button->setAutoExclusive(false);  // the pairs are kept by radioPairClick
      if (placement.kind == ControlKind::HighButton)
        button->setLayoutDirection(Qt::RightToLeft);  // caption left, button right
      connect(button, &QAbstractButton::clicked, this, [this, id] { command(id); });
      return button;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(text, formArea);
  }
  return new QWidget(formArea);
}

// The StatusLine, the edit fields top to bottom, the radio pairs row by row, the checkboxes.
void MainWindow::setFocusOrder() {
  QList<QWidget*> order;
  for (int32_t id : focusOrder()) order.append(control(id));
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  order.first()->setFocus();
}

// "Quorvane for AVR-SW-Version " and the supported numbers, oldest first.
void MainWindow::setStartupTitle() {
  std::string title = "Quorvane for AVR-SW-Version ";
  for (int32_t i = SupportedVersionCount - 1; i >= 0; --i) {
    const char* entry = SupportedVersions[i];
    title += std::strlen(entry) > 7 ? entry + 7 : "";
    title += ',';
  }
  title.pop_back();
  setWindowTitle(QString::fromLatin1(title.c_str()));
}

void MainWindow::zeroForm() {
  for (int32_t id : StartupFieldOrder) showItemText(id, QStringLiteral("0"));
  for (const LevelPair& pair : LevelPairs) {
    static_cast<QAbstractButton*>(control(pair.highId))->setChecked(true);
    static_cast<QAbstractButton*>(control(pair.lowId))->setChecked(false);
  }
}

void MainWindow::attachMenu() {
  menuBar = new QMenuBar(this);
  menuBar->setNativeMenuBar(false);  // in the window, above the form
  QMenu* menu = nullptr;
  QMenu* submenu = nullptr;
  for (const MenuEntry& entry : MenuLayout) {
    if (!menu || menu->title() != menuText(entry.menu)) {
      menu = menuBar->addMenu(menuText(entry.menu));
      submenu = nullptr;
    }
    QMenu* target = menu;
    if (entry.submenu[0] != '\0') {
      if (!submenu || submenu->title() != menuText(entry.submenu))
        submenu = menu->addMenu(menuText(entry.submenu));
      target = submenu;
    }
    if (!entry.text) {
      target->addSeparator();
      continue;
    }
    QAction* item = target->addAction(menuText(entry.text));
    item->setData(entry.commandId);
    connect(item, &QAction::triggered, this, [this, item] { command(item->data().toInt()); });
    actions.insert(entry.commandId, item);
  }
  for (const PortCommand& port : PortCommands) action(port.commandId)->setCheckable(true);
  action(CommandId::PortCom1)->setChecked(true);
  layoutRoot->setMenuBar(menuBar);
}

void MainWindow::command(int32_t id) {
  if (id == CommandId::Cancel || id == CommandId::Exit) return quitSequence();
  if (id == CommandId::Open) return openFile();
  if (id == CommandId::SaveAs) return saveFileAs();
  for (const JobCommand& job : JobCommands)
    if (job.commandId == id) return worker.submit(job.code);
  for (const PortCommand& port : PortCommands)
    if (port.commandId == id) return choosePort(id);
  if (isToneSource(id)) return updateToneReadouts();
  if (levelPairOf(id)) return radioPairClick(id);
  // Every other id (Enter, the checkboxes, the other fields) does nothing.
}

void MainWindow::choosePort(int32_t commandId) {
  for (const PortCommand& port : PortCommands) {
    if (port.commandId == commandId) selectedPort.set(port.portName);
    action(port.commandId)->setChecked(port.commandId == commandId);
  }
}

void MainWindow::radioPairClick(int32_t id) {
  const LevelPair* pair = levelPairOf(id);
  const int32_t partner = id == pair->highId ? pair->lowId : pair->highId;
  static_cast<QAbstractButton*>(control(id))->setChecked(true);
  static_cast<QAbstractButton*>(control(partner))->setChecked(false);
}

void MainWindow::reject() {
  command(CommandId::Cancel);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (ending) return event->accept();    // done() of the quit sequence
  if (quitting) return event->ignore();  // already waiting for the worker
  quitSequence();
  event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    return command(CommandId::Ok);
  QDialog::keyPressEvent(event);  // Escape: reject()
}

// Waits for the worker's current job to end while still serving the calls it hands this thread,
// so that a close given during a job always completes. Safe to run again afterwards.
void MainWindow::quitSequence() {
  if (quitting) return;
  quitting = true;
  worker.submit(JobCode::Quit);
  if (!worker.hasEnded()) {
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
      if (worker.hasEnded()) loop.quit();
    });
    poll.start(2);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  worker.stop();
  quitting = false;
  ending = true;
  done(0);
  ending = false;
}

bool MainWindow::onWindowThread() const {
  return QThread::currentThread() == thread();
}
