// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// A High/Low pair's container: screen readers see it as a group named by its row.
class PairGroup : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
};

// Gives screen readers the window's own roles: the StatusLine as the status bar, the pair
// buttons as radio buttons, the pair containers as groups. Once per program; later calls do
// nothing.
void installAccessibleRoles();
