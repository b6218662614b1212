// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRadioButton>

// A radio button that does not check itself when clicked: the session's radio-pair rule sets
// both buttons of the pair.
class PairButton : public QRadioButton {
  Q_OBJECT

 public:
  using QRadioButton::QRadioButton;

 protected:
  void nextCheckState() override {}
  void paintEvent(QPaintEvent* event) override;
};
