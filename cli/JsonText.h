// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// What the bytes of a text stand for: the program's own texts are UTF-8; a board's texts are
// single bytes, which above ASCII stand for Latin-1 characters.
enum class Bytes { Utf8, Latin1 };

// Text as a JSON string, its quotes included; control bytes (and with Latin1 every byte above
// ASCII) as \uXXXX.
std::string jsonText(std::string_view text, Bytes bytes = Bytes::Utf8);
// jsonText, or null for "".
std::string jsonTextOrNull(std::string_view text);

// The members of one JSON object whose values are strings, true, false or null (nullopt); a
// \u escape below 0x100 gives its one byte, as jsonText's Latin1 wrote it. false when line is
// no such object.
using JsonMembers = std::map<std::string, std::optional<std::string>>;
bool parseJsonMembers(std::string_view line, JsonMembers& members);
