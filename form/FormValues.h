// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "form/ParameterTable.h"
#include "image/ParameterBlock.h"

// The form's controls as plain values: the text of every edit field and the state of every radio
// button and checkbox, by control id.
struct FormValues {
  std::map<int32_t, std::string> texts;
  std::map<int32_t, bool> checked;
};

// Sets every control of the parameter table from the block.
void imageToFormValues(const ParameterBlock& block, FormValues& form);
// Stores every control of the parameter table into the block through its setters. A missing
// text counts as "", a missing check as unchecked.
void formValuesToImage(const FormValues& form, ParameterBlock& block);
// The form as the window sets it up at start-up: "0" in every edit field, every level High, every
// feature switch off.
FormValues startupFormValues();

// One field of the block through its setters. Text: one byte per character, 0 bytes after a
// shorter text, characters beyond the field dropped. Number: the low bytes of the value, negative
// values as their two's complement.
void charsToImage(std::string_view text, const ParameterRow& row, ParameterBlock& block);
void numberToImage(int32_t value, const ParameterRow& row, ParameterBlock& block);
