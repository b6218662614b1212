// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "form/ParameterTable.h"

// One control of the form that holds a value: an edit field of a parameter row, a High/Low pair
// of the level byte or a checkbox of the feature byte.
struct FormControl {
  enum class Kind { Field, Level, Feature };
  Kind kind;
  const ParameterRow* row;                 // the field's row, or the flag byte holding the bit
  const LevelPair* level = nullptr;        // Kind::Level
  const FeatureSwitch* feature = nullptr;  // Kind::Feature

  // The key the command line names it by.
  const char* key() const;
  // Level and Feature: the bit of the flag byte, and the button that is checked when it is set
  // (the pair's High button, the checkbox).
  int32_t bit() const;
  int32_t bitButtonId() const;
};

// Every control in the order of the parameter table, the two flag bytes as their pairs and
// checkboxes: 25 fields, 4 pairs, 6 checkboxes.
const std::array<FormControl, 35>& formControls();
// The control whose key is key; nullptr for none.
const FormControl* formControlByKey(const char* key);
