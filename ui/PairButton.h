#pragma once

#include <QRadioButton>

// A radio button that does not check itself when clicked: the window's radio-pair handling sets
// both buttons of the pair.
class PairButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void nextCheckState() override {}
};
