// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetReport.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/ImageListing.h"
#include "cli/Output.h"
#include "diagnostics/TerminalText.h"

namespace {

enum class CheckState { Ok, Differs, Unreachable, Refused };
constexpr const char* CheckStateNames[] = {"ok", "differs", "unreachable", "refused"};
constexpr int StateWidth = 11;  // "unreachable"

struct Checked {
  CheckState state = CheckState::Unreachable;
  std::vector<Entry> expected;
  std::vector<Entry> found;
};

std::vector<Entry> listingOf(const std::array<uint8_t, ImageSize>& bytes) {
  ParameterBlock image;
  std::copy(bytes.begin(), bytes.end(), image.bytes);
  return listImage(image);
}

Checked check(const FleetBoard& board, const BoardRead& read) {
  Checked checked;
  if (read.state == ReadState::Unreachable) return checked;
  if (read.state == ReadState::Refused) {
    checked.state = CheckState::Refused;
    return checked;
  }
  checked.state = CheckState::Ok;
  if (board.expect.empty()) return checked;
  checked.expected = listingOf(board.expected);
  checked.found = listingOf(read.bytes);
  for (size_t i = 0; i < checked.expected.size() && i < checked.found.size(); ++i) {
    if (differs(checked.expected[i], checked.found[i])) checked.state = CheckState::Differs;
  }
  return checked;
}

std::string orDash(const std::string& text) {
  return text.empty() ? "-" : text;
}

struct Columns {
  int name = 0;
  int port = 0;
  int version = 1;
};

Columns columnsOf(const std::vector<FleetBoard>& boards, const std::vector<BoardRead>& reads) {
  Columns columns;
  for (size_t i = 0; i < boards.size(); ++i) {
    columns.name = std::max(columns.name, static_cast<int>(boards[i].name.size()));
    columns.port = std::max(columns.port, static_cast<int>(boards[i].port.size()));
    columns.version = std::max(columns.version, static_cast<int>(reads[i].version.size()));
  }
  return columns;
}

// The lines that printDifferences writes, each set in by two blanks under its board.
void printIndentedDifferences(const Checked& checked) {
  std::FILE* scratch = std::tmpfile();
  if (scratch == nullptr) {
    printDifferences(checked.expected, checked.found, output.results);
    return;
  }
  printDifferences(checked.expected, checked.found, scratch);
  std::rewind(scratch);
  char line[1024];
  while (std::fgets(line, sizeof line, scratch) != nullptr)
    std::fprintf(output.results, "  %s", line);
  std::fclose(scratch);
}

// The children's own lines on standard error, each under its board's name.
void printWarnings(const std::vector<FleetBoard>& boards, const std::vector<BoardRead>& reads) {
  for (size_t i = 0; i < boards.size(); ++i) {
    for (const std::string& warning : reads[i].warnings)
      printMessage((boards[i].name + ": " + warning).c_str());
  }
}

// Text as a JSON string. The program's own texts are UTF-8; a parameter's value holds the
// board's single bytes, which stand for Latin-1 characters above ASCII (as show --json has them).
enum class Bytes { Utf8, Latin1 };
std::string jsonText(const std::string& text, Bytes bytes = Bytes::Utf8) {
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

std::string jsonTextOrNull(const std::string& text) {
  return text.empty() ? "null" : jsonText(text);
}

std::string jsonDifferences(const Checked& checked) {
  std::string out = "[";
  for (size_t i = 0; i < checked.expected.size() && i < checked.found.size(); ++i) {
    const Entry& expected = checked.expected[i];
    if (!differs(expected, checked.found[i])) continue;
    if (out.size() > 1) out += ", ";
    out += "{\"key\": " + jsonText(expected.key) + ", \"label\": " + jsonText(expected.label) +
           ", \"expected\": " + jsonText(expected.value, Bytes::Latin1) +
           ", \"found\": " + jsonText(checked.found[i].value, Bytes::Latin1) +
           ", \"unit\": " + jsonText(expected.unit) + "}";
  }
  return out + "]";
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

void printJsonBoard(const FleetBoard& board, const BoardRead& read, const Checked& checked,
                    bool last) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", read.seconds);
  const std::string object =
      "  {\"name\": " + jsonText(board.name) + ", \"port\": " + jsonText(board.port) +
      ", \"via\": " + jsonTextOrNull(joined(board.via)) +
      ", \"expect\": " + jsonTextOrNull(board.expect) + ", \"state\": \"" +
      CheckStateNames[static_cast<int>(checked.state)] +
      "\", \"version\": " + jsonTextOrNull(read.version) + ", \"seconds\": " + seconds +
      ", \"record\": " + jsonTextOrNull(read.record) +
      ", \"message\": " + jsonTextOrNull(read.message) +
      ", \"differences\": " + jsonDifferences(checked) + "}" + (last ? "" : ",");
  printResult(object.c_str());
}

// The boards and their reads as the report shows them: every text a terminal may get, escaped.
std::vector<FleetBoard> shownBoards(std::vector<FleetBoard> boards) {
  for (FleetBoard& board : boards) {
    board.name = terminalName(board.name);
    board.port = terminalName(board.port);
    for (std::string& word : board.via) word = terminalName(word);
  }
  return boards;
}

std::vector<BoardRead> shownReads(std::vector<BoardRead> reads) {
  for (BoardRead& read : reads) {
    read.version = terminalName(read.version);
    read.message = terminalName(read.message);
    read.record = terminalName(read.record);
    for (std::string& warning : read.warnings) warning = terminalName(warning);
  }
  return reads;
}

int exitCodeOf(bool notRead, bool notAsExpected) {
  if (notRead) return 2;
  return notAsExpected ? 1 : 0;
}

}  // namespace

int reportCheck(const std::vector<FleetBoard>& givenBoards,
                const std::vector<BoardRead>& givenReads, bool json) {
  const std::vector<FleetBoard> boards = shownBoards(givenBoards);
  const std::vector<BoardRead> reads = shownReads(givenReads);
  const Columns columns = columnsOf(boards, reads);
  bool notRead = false;
  bool differing = false;
  if (json) printResult("[");
  for (size_t i = 0; i < boards.size(); ++i) {
    const FleetBoard& board = boards[i];
    const BoardRead& read = reads[i];
    const Checked checked = check(board, read);
    notRead |= checked.state == CheckState::Unreachable || checked.state == CheckState::Refused;
    differing |= checked.state == CheckState::Differs;
    if (json) {
      printJsonBoard(board, read, checked, i + 1 == boards.size());
      continue;
    }
    std::fprintf(output.results, "%-*s  %-*s  %-*s  %-*s  %.2f s\n", columns.name,
                 board.name.c_str(), columns.port, board.port.c_str(), StateWidth,
                 CheckStateNames[static_cast<int>(checked.state)], columns.version,
                 orDash(read.version).c_str(), read.seconds);
    if (checked.state == CheckState::Differs) printIndentedDifferences(checked);
    if (!read.message.empty()) std::fprintf(output.results, "  %s\n", read.message.c_str());
    std::fflush(output.results);
  }
  if (json) printResult("]");
  printWarnings(boards, reads);
  return exitCodeOf(notRead, differing);
}

int reportBackup(const std::vector<FleetBoard>& givenBoards,
                 const std::vector<BoardRead>& givenReads) {
  const std::vector<FleetBoard> boards = shownBoards(givenBoards);
  const std::vector<BoardRead> reads = shownReads(givenReads);
  const Columns columns = columnsOf(boards, reads);
  bool notRead = false;
  bool notKept = false;
  for (size_t i = 0; i < boards.size(); ++i) {
    const BoardRead& read = reads[i];
    std::string state = "kept";
    std::string where = read.record;
    if (read.state != ReadState::Read) {
      notRead = true;
      state = read.state == ReadState::Refused ? "refused" : "unreachable";
      where = read.message;
    } else if (read.record.empty()) {
      notKept = true;
      state = "not kept";
      where = "the board history holds no record of this read";
    }
    std::fprintf(output.results, "%-*s  %-*s  %-*s  %s\n", columns.name, boards[i].name.c_str(),
                 columns.port, boards[i].port.c_str(), StateWidth, state.c_str(), where.c_str());
    std::fflush(output.results);
  }
  printWarnings(boards, reads);
  return exitCodeOf(notRead, notKept);
}
