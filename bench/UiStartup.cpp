// SPDX-License-Identifier: GPL-3.0-or-later
// The window's start-up beside a bare QDialog with as many line edits, in one run: construct,
// show, and the first paint processed. Beside it, a bare QDialog with the window's very controls,
// its menu bar among them, shows what the window adds to what Qt needs for them. Ends with lines
// a script can read.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "ui/MainWindow.h"

namespace {

// Sees the first paint of one widget; the paint itself has run once the event is processed.
class FirstPaint : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

int windowLineEdits = 0;
QSize windowSize;
double windowSeconds = 0;
double bareSeconds = 0;
double sameControlsSeconds = 0;

// The window's controls as kind, text and place, to build them again without the window.
struct ControlCopy {
  enum Kind { LineEdit, Label, GroupBox, RadioButton, CheckBox } kind;
  QString text;
  QRect geometry;
};
std::vector<ControlCopy> windowControls;
QFont windowFont;

// A menu as its title and items: an item is a text, a separator (empty text) or a submenu.
struct MenuCopy {
  QString text;
  std::vector<MenuCopy> items;
  bool submenu = false;
};
std::vector<MenuCopy> windowMenus;

MenuCopy copyMenu(const QMenu& menu) {
  MenuCopy copy{menu.title(), {}, true};
  for (const QAction* action : menu.actions()) {
    if (action->menu())
      copy.items.push_back(copyMenu(*action->menu()));
    else
      copy.items.push_back({action->isSeparator() ? QString() : action->text(), {}, false});
  }
  return copy;
}

void fillMenu(QMenu& menu, const MenuCopy& copy) {
  for (const MenuCopy& item : copy.items) {
    if (item.submenu)
      fillMenu(*menu.addMenu(item.text), item);
    else if (item.text.isEmpty())
      menu.addSeparator();
    else
      menu.addAction(item.text);
  }
}

void copyControls(const MainWindow& window) {
  for (QWidget* widget : window.allControls()) {
    ControlCopy copy{ControlCopy::LineEdit, QString(), widget->geometry()};
    if (auto* label = qobject_cast<QLabel*>(widget))
      copy = {ControlCopy::Label, label->text(), copy.geometry};
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
      copy = {ControlCopy::GroupBox, group->title(), copy.geometry};
    else if (auto* radio = qobject_cast<QRadioButton*>(widget))
      copy = {ControlCopy::RadioButton, radio->text(), copy.geometry};
    else if (auto* box = qobject_cast<QCheckBox*>(widget))
      copy = {ControlCopy::CheckBox, box->text(), copy.geometry};
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
      copy.text = edit->text();
    windowControls.push_back(copy);
  }
  windowFont = window.font();
  if (const auto* bar = window.findChild<QMenuBar*>()) {
    for (const QAction* action : bar->actions())
      if (action->menu()) windowMenus.push_back(copyMenu(*action->menu()));
  }
}

// Seconds from construction to the first paint processed; the widget is destroyed afterwards,
// outside the time.
double timeStartUp(const std::function<QDialog*()>& make) {
  const auto begin = std::chrono::steady_clock::now();
  std::unique_ptr<QDialog> dialog(make());
  FirstPaint paint;
  dialog->installEventFilter(&paint);
  dialog->show();
  while (!paint.painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  dialog->removeEventFilter(&paint);
  return seconds;
}

QDialog* bareDialog() {
  auto* dialog = new QDialog;
  auto* grid = new QGridLayout(dialog);
  for (int i = 0; i < windowLineEdits; ++i) grid->addWidget(new QLineEdit(dialog), i / 4, i % 4);
  dialog->setFixedSize(windowSize);
  return dialog;
}

// The window's 96 controls and its menu bar in a plain dialog: what Qt itself needs for them.
QDialog* sameControlsDialog() {
  auto* dialog = new QDialog;
  dialog->setFont(windowFont);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QMenuBar(dialog);
  bar->setNativeMenuBar(false);
  for (const MenuCopy& menu : windowMenus) fillMenu(*bar->addMenu(menu.text), menu);
  layout->setMenuBar(bar);
  auto* form = new QWidget(dialog);
  layout->addWidget(form);
  for (const ControlCopy& copy : windowControls) {
    QWidget* widget = nullptr;
    switch (copy.kind) {
      case ControlCopy::LineEdit:
        widget = new QLineEdit(copy.text, form);
        break;
      case ControlCopy::Label:
        widget = new QLabel(copy.text, form);
        break;
      case ControlCopy::GroupBox:
        widget = new QGroupBox(copy.text, form);
        break;
      case ControlCopy::RadioButton:
        widget = new QRadioButton(copy.text, form);
        break;
      case ControlCopy::CheckBox:
        widget = new QCheckBox(copy.text, form);
        break;
    }
    widget->setGeometry(copy.geometry);
  }
  dialog->setFixedSize(windowSize);
  form->setFixedSize(windowSize.width(), windowSize.height() - bar->sizeHint().height());
  return dialog;
}

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : samples[samples.size() / 2];
}

// The three in turn in every iteration, so that a change of the machine's load meanwhile falls
// on all of them alike; the figures are the medians.
void BM_StartUp(benchmark::State& state) {
  std::vector<double> window, bare, same;
  for (auto _ : state) {
    window.push_back(timeStartUp([] { return new MainWindow; }));
    bare.push_back(timeStartUp(bareDialog));
    same.push_back(timeStartUp(sameControlsDialog));
    state.SetIterationTime(window.back());
  }
  windowSeconds = median(window);
  bareSeconds = median(bare);
  sameControlsSeconds = median(same);
  state.counters["bare_ms"] = bareSeconds * 1000;
  state.counters["same_controls_ms"] = sameControlsSeconds * 1000;
  state.counters["line_edits"] = windowLineEdits;
}

}  // namespace

BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(41)->Unit(benchmark::kMillisecond);

// The report goes to standard error, as in the other benchmarks.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  {
    // Counts the window's line edits, and warms both kinds up (fonts, styles, the platform).
    MainWindow window;
    windowLineEdits = static_cast<int>(window.findChildren<QLineEdit*>().size());
    windowSize = window.sizeHint();
    copyControls(window);
    timeStartUp([] { return new MainWindow; });
    timeStartUp(bareDialog);
    timeStartUp(sameControlsDialog);
  }
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fprintf(stderr,
               "\nWindow start-up on %s: %.1f ms, bare QDialog with %d line edits: %.1f ms, "
               "%.2f x\n",
               qPrintable(QGuiApplication::platformName()), windowSeconds * 1000, windowLineEdits,
               bareSeconds * 1000, windowSeconds / bareSeconds);
  std::fprintf(stderr,
               "Window start-up beside a bare QDialog with the same %zu controls and menus: %.1f "
               "ms, %.2f x\n",
               windowControls.size(), sameControlsSeconds * 1000,
               windowSeconds / sameControlsSeconds);
  return 0;
}
