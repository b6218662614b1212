// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "form/FormValues.h"
#include "form/ParameterTable.h"

// The values a number row holds, as the command line, the window's descriptions and its
// refusals name them: "0 to 65535".
std::string numberRangeText(const ParameterRow& row);
// A whole decimal number: one optional sign and digits, nothing else; false when it is none or
// does not fit a long long.
bool parseWholeNumber(std::string_view text, long long& value);
// A field's text as a number the row holds exactly: a whole number within the row's range,
// blanks around it allowed. nullopt when the text is anything else.
std::optional<int32_t> heldNumber(const ParameterRow& row, std::string_view text);

// Why a field's text cannot be stored as typed, for the StatusLine: "Timeout (1/10 s): 70000 is
// not between 0 and 65535!". "" when the row holds it. In the form's single-byte characters
// (Latin-1) like the text it quotes; its control characters are shown as \xNN.
std::string fieldRefusal(const ParameterRow& row, std::string_view text);

// The first field of the form, in table order, whose text its row cannot hold.
struct FormRefusal {
  int32_t controlId;
  std::string text;
};
std::optional<FormRefusal> checkFormValues(const FormValues& form);
