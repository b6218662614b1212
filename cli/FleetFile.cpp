// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetFile.h"

// The parser reports its errors as values here; the program throws no exceptions of its own.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "cli/Subcommand.h"
#include "image/EepromFile.h"
#include "image/HexText.h"
#include "port/PortName.h"
#include "port/network/NameLookup.h"
#include "worker/SelectedPort.h"

namespace {

namespace fs = std::filesystem;

// Collects the first fault of the file with where it is.
class FleetErrors {
 public:
  explicit FleetErrors(std::string path) : path(std::move(path)) {}
  bool fail(int line, const std::string& what) {
    if (text.empty()) text = path + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  const std::string& message() const { return text; }

 private:
  std::string path;
  std::string text;
};

int lineOf(const toml::node& node) {
  return static_cast<int>(node.source().begin.line);
}
int lineOf(const toml::key& key) {
  return static_cast<int>(key.source().begin.line);
}

std::string inQuotes(std::string_view key) {
  return "\"" + std::string(key) + "\"";
}

// A string key's value; false (reported) when it is missing, no string, or empty.
bool stringKey(const toml::table& board, std::string_view key, bool required, std::string& value,
               FleetErrors& errors) {
  const toml::node* node = board.get(key);
  if (node == nullptr) {
    if (!required) return true;
    return errors.fail(lineOf(board), "board without key " + inQuotes(key));
  }
  const auto* text = node->as_string();
  if (text == nullptr)
    return errors.fail(lineOf(*node), "key " + inQuotes(key) + " takes a string");
  value = text->get();
  if (value.empty()) return errors.fail(lineOf(*node), "key " + inQuotes(key) + " is empty");
  // Shown on a terminal and passed to programs: no control character.
  const auto control = [](char ch) {
    return static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) == 0x7F;
  };
  if (std::any_of(value.begin(), value.end(), control))
    return errors.fail(lineOf(*node), "key " + inQuotes(key) + " holds a control character");
  return true;
}

// via: one string split into words, or an array of words (for a word with a blank in it).
bool viaKey(const toml::table& board, std::vector<std::string>& via, FleetErrors& errors) {
  const toml::node* node = board.get("via");
  if (node == nullptr) return true;
  if (const auto* text = node->as_string()) {
    via = splitWords(text->get());
  } else if (const auto* words = node->as_array()) {
    for (const toml::node& word : *words) {
      const auto* text = word.as_string();
      if (text == nullptr) return errors.fail(lineOf(word), "key \"via\" takes strings");
      via.push_back(text->get());
    }
  } else {
    return errors.fail(lineOf(*node), "key \"via\" takes a command (a string)");
  }
  if (via.empty() || via[0].empty()) return errors.fail(lineOf(*node), "key \"via\" is empty");
  return true;
}

bool portKey(const toml::table& board, FleetBoard& entry, FleetErrors& errors) {
  if (!stringKey(board, "port", true, entry.port, errors)) return false;
  const int line = lineOf(*board.get("port"));
  if (entry.port.size() >= static_cast<size_t>(SelectedPort::Capacity))
    return errors.fail(line, "key \"port\" is too long");
  std::string name = entry.port;
  const std::string refused = portNameCheck()(name);
  if (!refused.empty()) return errors.fail(line, "key \"port\": " + refused);
  return true;
}

// Through ssh the port reaches the site's shell as a word of its command line: only characters
// that the shell takes as they are.
bool sitePortKey(const toml::table& board, const FleetBoard& entry, FleetErrors& errors) {
  constexpr std::string_view Plain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._:@%+,=-";
  if (entry.via.empty() || entry.port.find_first_not_of(Plain) == std::string::npos) return true;
  return errors.fail(lineOf(*board.get("port")),
                     "key \"port\": with via, a port holds only letters, digits and / . _ : @ % "
                     "+ , = - (the site's shell reads it)");
}

// The expected configuration, by a path relative to the fleet file's folder.
bool expectKey(const toml::table& board, const std::string& folder, FleetBoard& entry,
               FleetErrors& errors) {
  if (!stringKey(board, "expect", false, entry.expect, errors)) return false;
  if (entry.expect.empty()) return true;
  const bool absolute = entry.expect[0] == '/' || entry.expect[0] == '\\' ||
                        (entry.expect.size() > 1 && entry.expect[1] == ':');
  const std::string file = absolute ? entry.expect : folder + entry.expect;
  entry.expectPath = file;
  std::string digits;
  if (!readEepromFile(file.c_str(), ImageSize, digits)) {
    return errors.fail(lineOf(*board.get("expect")),
                       "key \"expect\": Error on open of file: " + file);
  }
  for (size_t i = 0; i < digits.size() / 2 && i < entry.expected.size(); ++i)
    entry.expected[i] = static_cast<uint8_t>(hexToInt(digits.data() + 2 * i, 2));
  return true;
}

bool readBoard(const toml::table& board, const std::string& folder, FleetBoard& entry,
               FleetErrors& errors) {
  entry.line = lineOf(board);
  for (const auto& [key, value] : board) {
    const std::string_view name = key.str();
    if (name != "name" && name != "port" && name != "expect" && name != "via")
      return errors.fail(lineOf(key), "unknown key " + inQuotes(name) +
                                          " (a board takes name, port, expect and via)");
  }
  return stringKey(board, "name", true, entry.name, errors) && portKey(board, entry, errors) &&
         viaKey(board, entry.via, errors) && sitePortKey(board, entry, errors) &&
         expectKey(board, folder, entry, errors);
}

// Every address and port a network port's host resolves to, numeric; none when it does not.
std::vector<std::string> networkKeys(const NetworkAddress& address,
                                     std::chrono::steady_clock::time_point deadline) {
  std::vector<std::string> keys;
  SocketError error;
  if (!startSockets()) return keys;
  addrinfo* found = lookUpName(address.host, address.port, deadline, error);
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    if (getnameinfo(at->ai_addr, static_cast<socklen_t>(at->ai_addrlen), host, sizeof host, port,
                    sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) == 0)
      keys.push_back(std::string("net ") + host + " " + port);
  }
  if (found != nullptr) freeaddrinfo(found);
  return keys;
}

// The names a board's port is known by: a device by the path its links lead to (a COM name by
// the device it stands for), a network address by every address and port its host resolves to
// (within the file check's bound). A site's ports are as written, with the site's command.
std::vector<std::string> portKeys(const FleetBoard& board,
                                  std::chrono::steady_clock::time_point deadline) {
  if (!board.via.empty()) {
    std::string key = "site";
    for (const std::string& word : board.via) key += " " + word;
    return {key + "\n" + board.port};
  }
  const ResolvedPort resolved = resolvePort(board.port.c_str());
  if (resolved.kind == PortKind::Network) {
    std::vector<std::string> keys = networkKeys(resolved.address, deadline);
    if (keys.empty())
      keys.push_back(std::string("net ") + resolved.address.host + " " + resolved.address.port);
    return keys;
  }
  std::string device = resolved.device[0] != '\0' ? resolved.device : board.port;
  // Windows takes a COM name in either case.
  if (resolved.device[0] == '\0' && device.size() > 3 &&
      std::equal(device.begin(), device.begin() + 3, "com",
                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
    for (char& ch : device) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::error_code failed;
  const fs::path canonical = fs::canonical(fs::path(device), failed);
  return {"device " + (failed ? device : canonical.string())};
}

// Two boards of one name, or two on one port: jobs on one port refuse each other. Each board's
// port is resolved once, each name looked up in a table.
bool distinct(const std::vector<FleetBoard>& boards, FleetErrors& errors) {
  std::unordered_map<std::string, size_t> names;
  std::unordered_map<std::string, size_t> ports;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (size_t i = 0; i < boards.size(); ++i) {
    const FleetBoard& board = boards[i];
    const auto since = [&](size_t earlier) {
      return " as the board of line " + std::to_string(boards[earlier].line);
    };
    const auto [name, fresh] = names.emplace(board.name, i);
    if (!fresh)
      return errors.fail(
          board.line, "board " + inQuotes(board.name) + " has the same name" + since(name->second));
    for (const std::string& key : portKeys(board, deadline)) {
      const auto [port, unused] = ports.emplace(key, i);
      if (port->second != i)
        return errors.fail(board.line, "board " + inQuotes(board.name) + " has the same port" +
                                           since(port->second));
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> splitWords(const std::string& command) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = command.find_first_not_of(" \t", at)) != std::string::npos) {
    const size_t end = std::min(command.find_first_of(" \t", at), command.size());
    words.push_back(command.substr(at, end - at));
    at = end;
  }
  return words;
}

bool readFleetFile(const std::string& path, std::vector<FleetBoard>& boards, std::string& error) {
  FleetErrors errors(path);
  std::error_code failed;
  if (!fs::is_regular_file(fs::path(path), failed)) {
    error = "Error on open of file: " + path;
    return false;
  }
  toml::parse_result parsed = toml::parse_file(path);
  if (!parsed) {
    errors.fail(static_cast<int>(parsed.error().source().begin.line),
                std::string(parsed.error().description()));
    error = errors.message();
    return false;
  }
  const toml::table& root = parsed.table();
  bool usable = true;
  for (const auto& [key, value] : root) {
    if (key.str() != "board")
      usable = errors.fail(
          lineOf(key), "unknown key " + inQuotes(key.str()) + " (the file holds [[board]] tables)");
  }
  const toml::node* list = root.get("board");
  const toml::array* tables = list != nullptr ? list->as_array() : nullptr;
  if (usable && list != nullptr && (tables == nullptr || !tables->is_array_of_tables()))
    usable = errors.fail(lineOf(*list), "key \"board\" takes tables: write [[board]]");
  if (usable && (tables == nullptr || tables->empty()))
    usable = errors.fail(1, "no [[board]] table");
  // The folder of the fleet file, with its separator: expect paths are relative to it.
  const size_t separator = path.find_last_of("/\\");
  const std::string folder = separator == std::string::npos ? "" : path.substr(0, separator + 1);
  for (size_t i = 0; usable && i < tables->size(); ++i) {
    FleetBoard board;
    usable = readBoard(*tables->get(i)->as_table(), folder, board, errors);
    boards.push_back(std::move(board));
  }
  usable = usable && distinct(boards, errors);
  if (!usable) {
    boards.clear();
    error = errors.message();
  }
  return usable;
}
