// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How many characters of a field the form reads.
inline constexpr size_t FieldReadLimit = 9;

// A field's text as a number: its first nine characters, leading white space, one optional sign,
// the digits up to the first other character; 0 when there are none.
int32_t numberFromText(std::string_view text);
// Decimal digits without leading zeros, a minus sign when negative.
std::string numberToText(int32_t value);
