// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QRadioButton>

// A radio button that does not check itself when clicked: the session's radio-pair rule sets
// both buttons of the pair. The arrow keys choose its partner, as they do in a group of radio
// buttons; Tab still stops at each button.
class PairButton : public QRadioButton {
  Q_OBJECT

 public:
  using QRadioButton::QRadioButton;

  void setPartner(PairButton* other) { partner = other; }

 protected:
  void nextCheckState() override {}
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<PairButton> partner;
};
