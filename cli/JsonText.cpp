// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JsonText.h"

#include <cstdio>

#include "image/HexText.h"

namespace {

// Reads JSON text from at, one value at a time; every step false at a fault.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text(text) {}

  bool take(char expected) {
    skipBlanks();
    if (at >= text.size() || text[at] != expected) return false;
    ++at;
    return true;
  }
  bool peek(char expected) {
    skipBlanks();
    return at < text.size() && text[at] == expected;
  }
  bool atEnd() {
    skipBlanks();
    return at == text.size();
  }
  bool string(std::string& out) {
    if (!take('"')) return false;
    while (at < text.size() && text[at] != '"') {
      const char ch = text[at++];
      if (static_cast<unsigned char>(ch) < 0x20) return false;
      if (ch != '\\') {
        out.push_back(ch);
      } else if (!escape(out)) {
        return false;
      }
    }
    return take('"');
  }
  // A string, or one of the words true, false and null.
  bool value(std::optional<std::string>& out) {
    if (peek('"')) {
      out.emplace();
      return string(*out);
    }
    for (std::string_view word : {"true", "false", "null"}) {
      if (text.substr(at, word.size()) != word) continue;
      at += word.size();
      if (word != "null") out = std::string(word);
      return true;
    }
    return false;
  }

 private:
  void skipBlanks() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
  }
  bool escape(std::string& out) {
    if (at >= text.size()) return false;
    const char ch = text[at++];
    constexpr std::string_view Plain = "\"\\/bfnrt";
    constexpr std::string_view Meant = "\"\\/\b\f\n\r\t";
    if (const size_t which = Plain.find(ch); which != std::string_view::npos) {
      out.push_back(Meant[which]);
      return true;
    }
    if (ch != 'u' || at + 4 > text.size()) return false;
    const std::string_view digits = text.substr(at, 4);
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return false;
    const int code = hexToInt(digits.data(), 4);
    at += 4;
    appendCode(code, out);
    return true;
  }
  static void appendCode(int code, std::string& out) {
    if (code < 0x100) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  std::string_view text;
  size_t at = 0;
};

}  // namespace

std::string jsonText(std::string_view text, Bytes bytes) {
  std::string out = "\"";
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (byte < 0x20 || byte == 0x7F || (byte > 0x7F && bytes == Bytes::Latin1)) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
      out.append(escaped);
    } else {
      out.push_back(ch);
    }
  }
  return out + "\"";
}

std::string jsonTextOrNull(std::string_view text) {
  return text.empty() ? "null" : jsonText(text);
}

bool parseJsonMembers(std::string_view line, JsonMembers& members) {
  JsonReader reader(line);
  if (!reader.take('{')) return false;
  bool first = true;
  while (!reader.take('}')) {
    if (!first && !reader.take(',')) return false;
    first = false;
    std::string key;
    std::optional<std::string> value;
    if (!reader.string(key) || !reader.take(':') || !reader.value(value)) return false;
    members[key] = std::move(value);
  }
  return reader.atEnd();
}
