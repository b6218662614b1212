// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetReport.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/FleetMetrics.h"
#include "cli/ImageListing.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "diagnostics/TerminalText.h"
#include "history/HistoryRecord.h"

namespace {

constexpr const char* CheckStateNames[] = {"ok", "differs", "unreachable", "refused"};
constexpr int StateWidth = 11;  // "unreachable"

std::vector<Entry> listingOf(const std::array<uint8_t, ImageSize>& bytes) {
  ParameterBlock image;
  std::copy(bytes.begin(), bytes.end(), image.bytes);
  return listImage(image);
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
    columns.name = std::max(columns.name, static_cast<int>(terminalText(boards[i].name).size()));
    columns.port = std::max(columns.port, static_cast<int>(terminalText(boards[i].port).size()));
    columns.version =
        std::max(columns.version, static_cast<int>(terminalText(reads[i].version).size()));
  }
  return columns;
}

void printRow(const Columns& columns, const FleetBoard& board, const char* state,
              const std::string& rest) {
  std::fprintf(output.results, "%-*s  %-*s  %-*s  %s\n", columns.name,
               terminalText(board.name).c_str(), columns.port, terminalText(board.port).c_str(),
               StateWidth, state, rest.c_str());
}

// The children's own lines on standard error, each under its board's name.
void printWarnings(const std::vector<FleetBoard>& boards, const std::vector<BoardRead>& reads) {
  for (size_t i = 0; i < boards.size(); ++i) {
    for (const std::string& warning : reads[i].warnings)
      printMessage((terminalText(boards[i].name) + ": " + terminalText(warning)).c_str());
  }
}

// Why the board's read is not what it says it is: a site that gave another board's file.
std::string foreignNote(const BoardRead& read) {
  if (read.foreignCallSign.empty()) return {};
  return "the site gave the configuration of call sign " + read.foreignCallSign +
         ", not this board's; kept under that call sign";
}

std::string jsonDifferences(const FleetBoard& board, const BoardRead& read) {
  std::string out = "[";
  if (board.expect.empty() || read.state != ReadState::Read) return out + "]";
  const std::vector<Entry> expected = listingOf(board.expected);
  const std::vector<Entry> found = listingOf(read.bytes);
  for (size_t i = 0; i < expected.size() && i < found.size(); ++i) {
    if (!differs(expected[i], found[i])) continue;
    if (out.size() > 1) out += ", ";
    const bool secret = expected[i].secret;
    out +=
        "{\"key\": " + jsonText(expected[i].key) + ", \"label\": " + jsonText(expected[i].label) +
        ", \"expected\": " + (secret ? "\"changed\"" : jsonText(expected[i].value, Bytes::Latin1)) +
        ", \"found\": " + (secret ? "\"changed\"" : jsonText(found[i].value, Bytes::Latin1)) +
        ", \"unit\": " + jsonText(expected[i].unit) +
        ", \"secret\": " + (secret ? "true" : "false") + "}";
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
  std::string message = read.message;
  if (message.empty()) message = foreignNote(read);
  const std::string object =
      "  {\"name\": " + jsonText(board.name) + ", \"port\": " + jsonText(board.port) +
      ", \"via\": " + jsonTextOrNull(joined(board.via)) +
      ", \"expect\": " + jsonTextOrNull(board.expect) + ", \"state\": \"" +
      checkStateName(checked.state) + "\", \"version\": " +
      (read.version.empty() ? "null" : jsonText(read.version, Bytes::Latin1)) +
      ", \"read_at\": " + jsonText(read.readAt) + ", \"seconds\": " + seconds +
      ", \"record\": " + jsonTextOrNull(read.record) + ", \"message\": " + jsonTextOrNull(message) +
      ", \"call_sign\": " +
      (read.state == ReadState::Read ? jsonText(callSignOf(read.bytes.data()), Bytes::Latin1)
                                     : "null") +
      ", \"differences\": " + jsonDifferences(board, read) + "}" + (last ? "" : ",");
  printResult(object.c_str());
}

void printCheckRow(const Columns& columns, const FleetBoard& board, const BoardRead& read,
                   const Checked& checked) {
  char rest[160];
  std::snprintf(rest, sizeof rest, "%-*s  %.2f s", columns.version,
                terminalText(orDash(read.version)).c_str(), read.seconds);
  printRow(columns, board, checkStateName(checked.state), rest);
  if (checked.state == CheckState::Differs && !board.expect.empty())
    printDifferences(listingOf(board.expected), listingOf(read.bytes), output.results,
                     Secrets::Hidden, "  ");
  for (const std::string& note : {read.message, foreignNote(read)})
    if (!note.empty()) std::fprintf(output.results, "  %s\n", terminalText(note).c_str());
}

std::vector<SummaryGroup> checkGroups(const std::vector<FleetBoard>& boards,
                                      const std::vector<Checked>& checked) {
  std::vector<SummaryGroup> groups = {{"ok", "ok", {}, FleetOk},
                                      {"differ", "differs", {}, FleetWarning},
                                      {"unreachable", "unreachable", {}, FleetCritical},
                                      {"refused", "refused", {}, FleetCritical}};
  for (size_t i = 0; i < boards.size(); ++i)
    groups[static_cast<size_t>(checked[i].state)].names.push_back(boards[i].name);
  return groups;
}

}  // namespace

const char* checkStateName(CheckState state) {
  return CheckStateNames[static_cast<int>(state)];
}

Checked checkBoard(const FleetBoard& board, const BoardRead& read) {
  Checked checked;
  if (read.state == ReadState::Unreachable) return checked;
  if (read.state == ReadState::Refused) {
    checked.state = CheckState::Refused;
    return checked;
  }
  checked.state = read.foreignCallSign.empty() ? CheckState::Ok : CheckState::Differs;
  if (board.expect.empty()) return checked;
  const std::vector<Entry> expected = listingOf(board.expected);
  const std::vector<Entry> found = listingOf(read.bytes);
  for (size_t i = 0; i < expected.size() && i < found.size(); ++i) {
    if (differs(expected[i], found[i])) ++checked.differing;
  }
  if (checked.differing > 0) checked.state = CheckState::Differs;
  return checked;
}

BoardDone checkProgress(const std::vector<FleetBoard>& boards, bool quiet) {
  if (quiet) return {};
  return [&boards](size_t index, const BoardRead& read) {
    char line[400];
    std::snprintf(line, sizeof line, "%s: %s in %.2f s", terminalText(boards[index].name).c_str(),
                  checkStateName(checkBoard(boards[index], read).state), read.seconds);
    printMessage(line);
  };
}

int reportCheck(const std::vector<FleetBoard>& boards, const std::vector<BoardRead>& reads,
                const FleetOutput& how) {
  std::vector<Checked> checked;
  for (size_t i = 0; i < boards.size(); ++i) checked.push_back(checkBoard(boards[i], reads[i]));
  const std::vector<SummaryGroup> groups = checkGroups(boards, checked);
  int code = worstOf(groups);
  if (!how.prometheus.empty() && !writeFleetMetrics(how.prometheus, boards, reads, checked))
    code = FleetUnknown;
  if (how.json) {
    printResult("[");
    for (size_t i = 0; i < boards.size(); ++i)
      printJsonBoard(boards[i], reads[i], checked[i], i + 1 == boards.size());
    printResult("]");
  } else {
    printResult(summaryLine(groups, boards.size(), "ok").c_str());
    const Columns columns = columnsOf(boards, reads);
    for (size_t i = 0; i < boards.size(); ++i)
      printCheckRow(columns, boards[i], reads[i], checked[i]);
    std::fflush(output.results);
  }
  printWarnings(boards, reads);
  return code;
}

int reportBackup(const std::vector<FleetBoard>& boards, const std::vector<BoardRead>& reads) {
  std::vector<SummaryGroup> groups = {{"kept", "kept", {}, FleetOk},
                                      {"not kept", "not_kept", {}, FleetWarning},
                                      {"unreachable", "unreachable", {}, FleetCritical},
                                      {"refused", "refused", {}, FleetCritical}};
  std::vector<std::pair<size_t, std::string>> rows;
  for (size_t i = 0; i < boards.size(); ++i) {
    const BoardRead& read = reads[i];
    size_t group = 0;
    std::string where = read.record;
    if (read.state != ReadState::Read) {
      group = read.state == ReadState::Refused ? 3 : 2;
      where = read.message;
    } else if (read.record.empty()) {
      group = 1;
      where = "the board history holds no record of this read";
    }
    groups[group].names.push_back(boards[i].name);
    rows.emplace_back(group, where);
  }
  printResult(summaryLine(groups, boards.size(), "kept").c_str());
  const Columns columns = columnsOf(boards, reads);
  for (size_t i = 0; i < boards.size(); ++i)
    printRow(columns, boards[i], groups[rows[i].first].word.c_str(), terminalText(rows[i].second));
  std::fflush(output.results);
  printWarnings(boards, reads);
  return worstOf(groups);
}

int reportUnusable(const std::string& fault, bool json) {
  printMessage(terminalText(fault).c_str());
  if (json) printResult(("{\"state\": \"unknown\", \"error\": " + jsonText(fault) + "}").c_str());
  return FleetUnknown;
}

FleetExit worstOf(const std::vector<SummaryGroup>& groups) {
  FleetExit worst = FleetOk;
  for (const SummaryGroup& group : groups)
    if (!group.names.empty()) worst = std::max(worst, group.severity);
  return worst;
}

std::string summaryLine(const std::vector<SummaryGroup>& groups, size_t boards,
                        const std::string& allWell) {
  constexpr const char* Words[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
  const FleetExit worst = worstOf(groups);
  std::string text = std::string("QUORVANE ") + Words[worst] + " - ";
  std::vector<const SummaryGroup*> bad;
  for (const SummaryGroup& group : groups)
    if (group.severity != FleetOk && !group.names.empty()) bad.push_back(&group);
  std::stable_sort(bad.begin(), bad.end(), [](const SummaryGroup* a, const SummaryGroup* b) {
    return a->severity > b->severity;
  });
  const std::string all = " of " + std::to_string(boards) + " boards ";
  if (bad.empty()) text += std::to_string(boards) + all + allWell;
  for (size_t i = 0; i < bad.size(); ++i) {
    std::string names;
    for (const std::string& name : bad[i]->names) names += (names.empty() ? "" : ", ") + name;
    text += (i > 0 ? "; " : "") + std::to_string(bad[i]->names.size()) + (i == 0 ? all : " ") +
            bad[i]->word + ": " + terminalText(names);
  }
  text += " |";
  for (const SummaryGroup& group : groups)
    text += " " + group.key + "=" + std::to_string(group.names.size());
  return text;
}
