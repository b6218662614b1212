// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What kind of control a placement creates.
enum class ControlKind {
  StatusLine,  // read-only edit field, first in the focus order
  EditField,   // a parameter's edit field
  Readout,     // read-only edit field outside the focus order
  StaticText,  // label, unit or column heading
  GroupBox,
  HighButton,  // radio button, caption left of the button
  LowButton,   // radio button without caption
  CheckBox,
};

// A control of dialog 107: position and size in dialog units.
struct ControlPlacement {
  ControlKind kind;
  int32_t id;        // StaticId for texts and group boxes
  const char* text;  // UTF-8
  int32_t x, y, width, height;
};

inline constexpr int32_t StaticId = -1;
inline constexpr int32_t DialogWidth = 384;
inline constexpr int32_t DialogHeight = 402;

// Every control of the dialog, the StatusLine first, built from the form's tables.
std::vector<ControlPlacement> dialogLayout();

// The keyboard focus order by control id: the StatusLine, the edit fields from top to bottom,
// the radio buttons row by row (High before Low), then the checkboxes.
std::vector<int32_t> focusOrder();

// What a screen reader says of a control besides its role and its value.
struct AccessibleText {
  int32_t id;
  std::string name;
  std::string description;
};

// The StatusLine, each edit field by its label with its unit and range, each readout by its label
// with its unit, each radio button by its row and level. The checkboxes are named by their
// captions.
std::vector<AccessibleText> accessibleTexts();

// A High/Low pair as screen readers see it: a group of both buttons, named by its row.
struct LevelPairGroup {
  int32_t highId;
  int32_t lowId;
  std::string name;
};
std::vector<LevelPairGroup> levelPairGroups();
