// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "discovery/PortDiscovery.h"
#include "form/ParameterTable.h"
#include "session/CommandIds.h"
#include "session/SessionCommands.h"
#include "ui/Accessibility.h"
#include "ui/DialogUnits.h"
#include "ui/FormField.h"
#include "ui/HighContrast.h"
#include "ui/MenuLayout.h"
#include "ui/PairButton.h"
#include "ui/StatusLine.h"
#include "ui/WindowThread.h"

namespace {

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

// Right and Left in a menu open the next menu with no item highlighted yet, and highlight its
// first item a moment later (or at the next key, which then acts as in Qt's own walk). Qt
// highlights it at once, and Orca 43 speaks a focus event only if its source still has the focus
// when Orca gets to it: the menu bar's item, the menu's name, went unsaid. The keys an open
// submenu takes (Right into it, Left out of it) stay Qt's.
class MenuWalk : public QObject {
 public:
  explicit MenuWalk(QMenuBar* bar) : QObject(bar), bar(bar) {
    later.setSingleShot(true);
    later.setInterval(150);
    connect(&later, &QTimer::timeout, this, &MenuWalk::highlightFirst);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || event->type() != QEvent::KeyPress) return false;
    // A key before the highlight finds the menu as Qt would have left it.
    if (menu == pending) highlightFirst();
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Right && key != Qt::Key_Left) return false;
    if (key == Qt::Key_Right && menu->activeAction() && menu->activeAction()->menu()) return false;
    QAction* next = neighbour(menu->menuAction(), key == Qt::Key_Right ? 1 : -1);
    if (!next || !next->menu()) return false;
    bar->setActiveAction(next);
    pending = next->menu();
    later.start();
    return true;
  }

 private:
  void highlightFirst() {
    QMenu* menu = pending;
    pending = nullptr;
    later.stop();
    if (!menu || !menu->isVisible() || menu->activeAction()) return;
    for (QAction* item : menu->actions())
      if (!item->isSeparator() && item->isEnabled() && item->isVisible())
        return menu->setActiveAction(item);
  }

  // The enabled menu step places from current, wrapping round as Qt does.
  QAction* neighbour(QAction* current, int step) const {
    const QList<QAction*> all = bar->actions();
    const qsizetype at = all.indexOf(current);
    if (at < 0) return nullptr;
    for (qsizetype i = 1; i < all.size(); ++i) {
      QAction* candidate = all[(at + step * i + all.size() * i) % all.size()];
      if (candidate->isEnabled() && candidate->isVisible()) return candidate;
    }
    return nullptr;
  }

  QMenuBar* bar;
  QPointer<QMenu> pending;  // opened by Right or Left, its first item not yet highlighted
  QTimer later;
};

}  // namespace

MainWindow::MainWindow()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Quorvane"));
  setFont(dialogFont());
  setSizeGripEnabled(false);
  installAccessibleRoles();
  createControls();
  setFocusOrder();
  announcer = new Announcer(static_cast<StatusLine*>(control(StatusLineId)));
  jobAnnouncements = std::make_unique<JobAnnouncements>(announcer);
  session.addJobObserver(*jobAnnouncements);
  followHighContrast(*this);
  session.start();
}

MainWindow::~MainWindow() {
  session.quit(*this);
}

void MainWindow::createControls() {
  layoutRoot = new QVBoxLayout(this);
  layoutRoot->setContentsMargins(0, 0, 0, 0);
  layoutRoot->setSpacing(0);
  layoutRoot->setSizeConstraint(QLayout::SetFixedSize);  // no resizing, no maximize
  formArea = new FormArea(this);
  layoutRoot->addWidget(formArea);

  const DialogUnits units(font());
  formArea->setFixedSize(units.x(DialogWidth), units.y(DialogHeight));
  QLabel* lastLabel = nullptr;
  for (const ControlPlacement& placement : dialogLayout()) {
    QWidget* widget = createControl(placement);
    widget->setGeometry(units.rect(placement.x, placement.y, placement.width, placement.height));
    templateOrder.append(widget);
    if (placement.id != StaticId) controls.insert(placement.id, widget);
    // A field's label stands right before it: the label-for relation keeps a screen reader from
    // reading the label as loose text.
    if (lastLabel &&
        (placement.kind == ControlKind::EditField || placement.kind == ControlKind::Readout))
      lastLabel->setBuddy(widget);
    lastLabel = qobject_cast<QLabel*>(widget);
  }
  nameControls();
}

// What a screen reader says of each control; the checkboxes' captions are their names. The
// pairs' groups are objects without a widget: they cost the start-up nothing to speak of.
void MainWindow::nameControls() {
  for (const AccessibleText& text : accessibleTexts()) {
    QWidget* widget = control(text.id);
    widget->setAccessibleName(QString::fromUtf8(text.name.c_str()));
    widget->setAccessibleDescription(QString::fromUtf8(text.description.c_str()));
  }
  for (const LevelPairGroup& group : levelPairGroups()) {
    auto* high = static_cast<PairButton*>(control(group.highId));
    auto* low = static_cast<PairButton*>(control(group.lowId));
    new PairGroup(formArea, high, low, QString::fromUtf8(group.name.c_str()));
    high->setPartner(low);
    low->setPartner(high);
  }
  // The feature check boxes sit in the box drawn around them, so that the box's name is heard
  // when the focus enters it.
  QList<QAbstractButton*> features;
  for (const FeatureSwitch& feature : FeatureSwitches)
    features << static_cast<QAbstractButton*>(control(feature.controlId));
  for (QGroupBox* box : formArea->findChildren<QGroupBox*>())
    if (box->geometry().contains(features.first()->geometry())) new BoxGroup(box, features);
}

QWidget* MainWindow::createControl(const ControlPlacement& placement) {
  const QString text = QString::fromUtf8(placement.text);
  const int32_t id = placement.id;
  switch (placement.kind) {
    case ControlKind::StatusLine:
      return new StatusLine(formArea);
    case ControlKind::EditField: {
      auto* edit = new FormField(formArea);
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
      button->setAutoExclusive(false);  // the session keeps the pairs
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

void MainWindow::attachMenu() {
  menuBar = new QMenuBar(this);
  menuBar->setNativeMenuBar(false);  // in the window, above the form
  auto* walk = new MenuWalk(menuBar);
  QMenu* menu = nullptr;
  QMenu* submenu = nullptr;
  for (const MenuEntry& entry : MenuLayout) {
    if (!menu || menu->title() != menuText(entry.menu)) {
      menu = menuBar->addMenu(menuText(entry.menu));
      // Screen readers name each open menu by its title when the arrows move into it.
      menu->setAccessibleName(QString::fromUtf8(entry.menu));
      menu->installEventFilter(walk);
      submenu = nullptr;
    }
    QMenu* target = menu;
    if (entry.submenu[0] != '\0') {
      if (!submenu || submenu->title() != menuText(entry.submenu)) {
        submenu = menu->addMenu(menuText(entry.submenu));
        submenu->setAccessibleName(QString::fromUtf8(entry.submenu));
      }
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
    if (portCommandOf(entry.commandId) && !target->toolTipsVisible()) {
      // The devices behind the ports change while the program runs (adapters plugged, pulled).
      target->setToolTipsVisible(true);
      connect(menu, &QMenu::aboutToShow, this, &MainWindow::showPortTips);
      if (target != menu) connect(target, &QMenu::aboutToShow, this, &MainWindow::showPortTips);
    }
  }
  layoutRoot->setMenuBar(menuBar);
}

// Each Use Port item names the device its port stands for now.
void MainWindow::showPortTips() {
  const std::vector<SerialDevice> found = findSerialDevices();
  for (const PortCommand& port : PortCommands) {
    const QString tip = QString::fromLocal8Bit(portItemTip(port.commandId, found).c_str());
    action(port.commandId)->setToolTip(tip);
    action(port.commandId)->setStatusTip(tip);
  }
}

void MainWindow::reject() {
  command(CommandId::Cancel);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (ending) return event->accept();                       // done() of the quit
  if (session.isQuitting()) return event->ignore();         // already waiting for the worker
  if (!session.requestQuit(*this)) return event->ignore();  // the edits were kept
  event->accept();
}

// A palette or style the platform changes while the program runs (a high-contrast theme
// switched on) gets the frames it needs.
void MainWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
    followHighContrast(*this);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    return command(CommandId::Ok);
  // F10 opens the first menu, as on Windows; the arrow keys go on from there.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier && menuBar &&
      !menuBar->actions().isEmpty())
    return menuBar->setActiveAction(menuBar->actions().first());
  QDialog::keyPressEvent(event);  // Escape: reject()
}

void MainWindow::setMenuCheck(int32_t commandId, bool checked) {
  QAction* item = action(commandId);
  if (!item) return;
  item->setCheckable(true);
  item->setChecked(checked);
}

void MainWindow::focusControl(int32_t controlId) {
  QWidget* widget = control(controlId);
  if (!widget) return;
  widget->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

// A modal question: its loop goes on serving the worker's calls. Keep has the focus, and Escape
// answers Keep.
bool MainWindow::confirmDiscard(const char* question) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Quorvane"), QString::fromLatin1(question),
                  QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("discardQuestion"));
  box.setAccessibleName(QStringLiteral("Quorvane"));
  QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton(QStringLiteral("Keep"), QMessageBox::RejectRole);
  box.setDefaultButton(keep);
  box.setEscapeButton(keep);
  keep->setFocus(Qt::OtherFocusReason);
  box.exec();
  return box.clickedButton() == discard;
}

void MainWindow::endWindow() {
  ending = true;
  done(0);
  ending = false;
}

void MainWindow::serveUntilWoken() {
  if (woken.exchange(false)) return;
  QEventLoop loop;
  quitLoop = &loop;
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  quitLoop = nullptr;
  woken.store(false);
}

// Queued: the loop quits on its own thread, and a wake before the loop runs is seen by the flag.
void MainWindow::wake() {
  woken.store(true);
  runOnThreadOf(this, Caller::GoesOn, [this] {
    if (quitLoop) quitLoop->quit();
  });
}

bool MainWindow::onWindowThread() const {
  return QThread::currentThread() == thread();
}
