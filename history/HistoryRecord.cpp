// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryRecord.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "diagnostics/HexDigits.h"

namespace {

constexpr std::array<const char*, 3> KindNames = {"received", "before-send", "after-send"};

bool isSafeNameChar(unsigned char ch) {
  return std::isalnum(ch) != 0 || ch == '-' || ch == '_';
}

// Names that Windows opens as devices in any folder, whatever follows a dot.
bool isDeviceName(std::string_view name) {
  std::string upper;
  for (char ch : name)
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  static constexpr std::array<std::string_view, 4> Plain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(Plain.begin(), Plain.end(), upper) != Plain.end()) return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '0' && upper[3] <= '9';
}

void appendEscaped(std::string& out, unsigned char ch) {
  char text[4];
  std::snprintf(text, sizeof text, "%%%02X", ch);
  out.append(text);
}

int32_t digitsValue(std::string_view text) {
  int32_t value = 0;
  for (char ch : text) {
    // Nine digits at most: no record's number or count comes near.
    if (ch < '0' || ch > '9' || value > 99'999'999) return -1;
    value = value * 10 + (ch - '0');
  }
  return value;
}

}  // namespace

std::string addressList(const std::vector<int32_t>& addresses) {
  std::string out;
  for (int32_t address : addresses) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(address));
    if (!out.empty()) out.push_back(' ');
    out.append(text);
  }
  return out;
}

namespace {

// Two hex digits, upper or lower case; -1 when they are not.
int32_t hexPair(std::string_view text) {
  int32_t value = 0;
  if (text.size() != 2) return -1;
  for (char ch : text) {
    const int32_t digit = hexDigitValue(ch);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = std::min(text.find(' ', pos), text.size());
    if (end > pos) found.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return found;
}

// "AA=VV": an address of the block and a byte; false when the word is none.
bool parsePair(std::string_view word, int32_t& address, uint8_t& value) {
  if (word.size() != 5 || word[2] != '=') return false;
  address = hexPair(word.substr(0, 2));
  const int32_t byte = hexPair(word.substr(3, 2));
  if (address < 0 || address >= ImageSize || byte < 0) return false;
  value = static_cast<uint8_t>(byte);
  return true;
}

std::string pairText(int32_t address, uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X=%02X", static_cast<unsigned>(address),
                static_cast<unsigned>(value));
  return text;
}

// The known bytes, their count first, so that a line cut short shows: "3: 05=3C 06=00 0F=11".
std::string bytesText(const BoardState& state) {
  std::string pairs;
  int32_t count = 0;
  for (int32_t a = 0; a < ImageSize; ++a) {
    if (state.known[a] == 0) continue;
    pairs += ' ';
    pairs += pairText(a, state.bytes[a]);
    ++count;
  }
  return std::to_string(count) + ":" + pairs;
}

bool parseBytes(std::string_view text, BoardState& state) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const int32_t count = digitsValue(text.substr(0, colon));
  if (count <= 0 || colon > 2) return false;
  const std::vector<std::string_view> pairs = words(text.substr(colon + 1));
  if (static_cast<int32_t>(pairs.size()) != count) return false;
  state = BoardState{};
  for (std::string_view word : pairs) {
    int32_t address = 0;
    uint8_t value = 0;
    if (!parsePair(word, address, value) || state.known[address] != 0) return false;
    state.bytes[address] = value;
    state.known[address] = 1;
  }
  return true;
}

std::vector<UnconfirmedWrite> parseUnconfirmed(std::string_view text) {
  std::vector<UnconfirmedWrite> found;
  for (std::string_view word : words(text)) {
    UnconfirmedWrite write;
    if (parsePair(word, write.address, write.value)) found.push_back(write);
  }
  return found;
}

std::vector<int32_t> parseAddressList(std::string_view text) {
  std::vector<int32_t> addresses;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = std::min(text.find(' ', pos), text.size());
    const std::string word(text.substr(pos, end - pos));
    pos = end + 1;
    if (word.empty()) continue;
    char* stop = nullptr;
    const long value = std::strtol(word.c_str(), &stop, 16);
    if (*stop == '\0' && value >= 0 && value < ImageSize) {
      addresses.push_back(static_cast<int32_t>(value));
    }
  }
  return addresses;
}

}  // namespace

const char* recordKindName(RecordKind kind) {
  return KindNames[static_cast<size_t>(kind)];
}

bool parseRecordKind(std::string_view text, RecordKind& kind) {
  for (size_t i = 0; i < KindNames.size(); ++i) {
    if (text == KindNames[i]) {
      kind = static_cast<RecordKind>(i);
      return true;
    }
  }
  return false;
}

std::string callSignOf(const uint8_t* bytes) {
  std::string text;
  for (int32_t i = 0; i < CallSignWidth && bytes[CallSignOffset + i] != 0; ++i) {
    text.push_back(static_cast<char>(bytes[CallSignOffset + i]));
  }
  return text;
}

std::string boardFolderName(std::string_view callSign) {
  if (callSign.empty()) return "unnamed";
  std::string name;
  for (char ch : callSign) {
    const auto byte = static_cast<unsigned char>(ch);
    if (isSafeNameChar(byte)) {
      name.push_back(ch);
    } else {
      appendEscaped(name, byte);
    }
  }
  if (isDeviceName(name)) {
    const auto last = static_cast<unsigned char>(name.back());
    name.pop_back();
    appendEscaped(name, last);
  }
  return name;
}

bool sameBoardName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string timeStamp(HistoryClock::time_point time) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(time);
  const auto days = floor<std::chrono::days>(seconds);
  const year_month_day date{days};
  const hh_mm_ss clock{seconds - days};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

bool parseTimeStamp(std::string_view text, HistoryClock::time_point& time) {
  using namespace std::chrono;
  if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return false;
  const int32_t y = digitsValue(text.substr(0, 4));
  const int32_t mo = digitsValue(text.substr(4, 2));
  const int32_t d = digitsValue(text.substr(6, 2));
  const int32_t h = digitsValue(text.substr(9, 2));
  const int32_t mi = digitsValue(text.substr(11, 2));
  const int32_t s = digitsValue(text.substr(13, 2));
  // The clock's nanoseconds reach from 1678 to 2262: a year outside cannot be a record's.
  if (y < 1970 || y > 2200 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 60) {
    return false;
  }
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok()) return false;
  time = sys_days{date} + hours{h} + minutes{mi} + seconds{s};
  return true;
}

std::string recordFileName(const RecordName& name) {
  std::string text = name.stamp;
  text += '-';
  text += recordKindName(name.kind);
  if (name.counter > 1) {
    text += '-';
    text += std::to_string(name.counter);
  }
  text += ".eep";
  return text;
}

bool parseRecordFileName(std::string_view fileName, RecordName& name) {
  HistoryClock::time_point time;
  if (fileName.size() < 18 || !fileName.ends_with(".eep") || fileName[16] != '-' ||
      !parseTimeStamp(fileName.substr(0, 16), time)) {
    return false;
  }
  std::string_view rest = fileName.substr(17, fileName.size() - 17 - 4);
  int32_t counter = 1;
  if (const size_t dash = rest.rfind('-'); dash != std::string_view::npos) {
    const int32_t value = digitsValue(rest.substr(dash + 1));
    if (value > 1 && dash + 1 < rest.size()) {
      counter = value;
      rest = rest.substr(0, dash);
    }
  }
  RecordKind kind;
  if (!parseRecordKind(rest, kind)) return false;
  name.stamp = std::string(fileName.substr(0, 16));
  name.kind = kind;
  name.counter = counter;
  return true;
}

bool recordNameBefore(const RecordName& a, const RecordName& b) {
  if (a.stamp != b.stamp) return a.stamp < b.stamp;
  if (a.counter != b.counter) return a.counter < b.counter;
  return a.kind < b.kind;
}

bool BoardState::complete() const {
  return std::all_of(known, known + ImageSize, [](uint8_t k) { return k != 0; });
}

bool BoardState::sameAs(const BoardState& other) const {
  for (int32_t a = 0; a < ImageSize; ++a) {
    if ((known[a] != 0) != (other.known[a] != 0)) return false;
    if (known[a] != 0 && bytes[a] != other.bytes[a]) return false;
  }
  return true;
}

std::string printableLine(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    out.push_back(byte >= 0x20 && byte < 0x7F ? ch : '?');
  }
  return out;
}

std::string formatRecordInfo(const RecordInfo& info) {
  std::string text;
  text += std::string("kind: ") + recordKindName(info.kind) + "\n";
  text += "time: " + info.stamp + "\n";
  text += "version: " + printableLine(info.version) + "\n";
  text += "port: " + printableLine(info.port) + "\n";
  if (info.kind == RecordKind::AfterSend) text += "written: " + addressList(info.written) + "\n";
  if (!info.unconfirmed.empty()) {
    text += "unconfirmed:";
    for (const UnconfirmedWrite& write : info.unconfirmed) {
      text += ' ';
      text += pairText(write.address, write.value);
    }
    text += "\n";
  }
  if (!info.before.empty()) text += "before: " + printableLine(info.before) + "\n";
  if (info.hasBytes) text += "bytes: " + bytesText(info.bytes) + "\n";
  for (const std::string& seen : info.seen) text += "seen: " + printableLine(seen) + "\n";
  return text;
}

RecordInfo parseRecordInfo(std::string_view text) {
  RecordInfo info;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t colon = line.find(": ");
    if (colon == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, colon);
    // Shown on a terminal later: no control characters from a file edited by hand.
    const std::string value = printableLine(line.substr(colon + 2));
    if (key == "kind") {
      parseRecordKind(value, info.kind);
    } else if (key == "time") {
      info.stamp = value;
    } else if (key == "version") {
      info.version = value;
    } else if (key == "port") {
      info.port = value;
    } else if (key == "written") {
      info.written = parseAddressList(value);
    } else if (key == "unconfirmed") {
      info.unconfirmed = parseUnconfirmed(value);
    } else if (key == "before") {
      info.before = value;
    } else if (key == "bytes") {
      info.hasBytes = true;
      info.bytesDamaged = !parseBytes(value, info.bytes);
    } else if (key == "seen") {
      info.seen.emplace_back(value);
    }
  }
  return info;
}

std::string seenLine(const std::string& stamp, RecordKind kind, const std::string& port) {
  return "seen: " + stamp + " " + recordKindName(kind) + " " + printableLine(port) + "\n";
}

bool seenTime(const std::string& seen, HistoryClock::time_point& time) {
  return seen.size() >= 16 && parseTimeStamp(std::string_view(seen).substr(0, 16), time);
}

std::string seenRest(const std::string& seen) {
  return seen.size() > 16 ? seen.substr(16) : std::string();
}
