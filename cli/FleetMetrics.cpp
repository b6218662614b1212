// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetMetrics.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/Output.h"
#include "diagnostics/TerminalText.h"

namespace {

namespace fs = std::filesystem;

// Turns one fleet check into Prometheus gauge text and replaces the previous metrics file with it.
// writeFleetMetrics first reads what the path holds now, because a board not read this time keeps
// its last good time only through that earlier text; fleetMetricsText then builds the new text
// without touching the disk. The vectors boards, reads and checked run in parallel, so one index
// must mean the same board in each. The name below is both written and searched for: changing it
// loses the times carried over from earlier files.
constexpr const char* LastGood = "quorvane_board_last_good_read_timestamp_seconds";

// A label's value: backslash, quote and line feed escaped, as the text format has them.
std::string labelValue(const std::string& text) {
  std::string out;
  for (char ch : text) {
    // The backslash goes in ahead of the character, which is pushed below as usual: a"b becomes
    // a\"b. A line feed is replaced outright, as a raw one would end the sample line.
    if (ch == '\\' || ch == '"') out.push_back('\\');
    if (ch == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(ch);
  }
  return out;
}

std::string boardLabel(const FleetBoard& board) {
  return "board=\"" + labelValue(board.name) + "\"";
}

// Milliseconds are all a read's time and the time of day need.
std::string number(double value) {
  char text[40];
  // Fixed notation keeps a time of day whole, such as 1799042412.250; %g would round it to six
  // digits.
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// The format wants a name's samples together under its header, hence one loop over the boards per
// family.
void family(std::string& out, const char* name, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
}

// The value the earlier text gave the board's last good read; "" when none.
std::string earlierLastGood(const std::string& earlier, const FleetBoard& board) {
  // Built by the same label code as the samples, so escaped names match too. A renamed board finds
  // no earlier time.
  const std::string start = std::string(LastGood) + "{" + boardLabel(board) + "} ";
  std::istringstream lines(earlier);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(start, 0) != 0) continue;
    const std::string value = line.substr(start.size());
    // The text is carried over as it stands, without parsing. A value with other characters, such
    // as "NaN", is passed over and the search goes on.
    if (!value.empty() && value.find_first_not_of("0123456789.e+") == std::string::npos)
      return value;
  }
  return {};
}

}  // namespace

std::string fleetMetricsText(const std::vector<FleetBoard>& boards,
                             const std::vector<BoardRead>& reads,
                             const std::vector<Checked>& checked, const std::string& earlier) {
  std::string out;
  family(out, "quorvane_board_state", "1 for the state the board was found in, 0 for the others.");
  for (size_t i = 0; i < boards.size(); ++i) {
    for (CheckState state :
         {CheckState::Ok, CheckState::Differs, CheckState::Unreachable, CheckState::Refused})
      out += "quorvane_board_state{" + boardLabel(boards[i]) + ",state=\"" + checkStateName(state) +
             "\"} " + (checked[i].state == state ? "1" : "0") + "\n";
  }
  // A board that was not read counts 0 here as well, so this number means something only beside
  // the state.
  family(out, "quorvane_board_differing_parameters",
         "Parameters of the board that differ from its expected file.");
  for (size_t i = 0; i < boards.size(); ++i)
    out += "quorvane_board_differing_parameters{" + boardLabel(boards[i]) + "} " +
           std::to_string(checked[i].differing) + "\n";
  family(out, "quorvane_board_read_seconds", "How long the board's read took.");
  for (size_t i = 0; i < boards.size(); ++i)
    out += "quorvane_board_read_seconds{" + boardLabel(boards[i]) + "} " +
           number(reads[i].seconds) + "\n";
  family(out, LastGood, "When the board was last read whole, in seconds since 1970 (UTC).");
  for (size_t i = 0; i < boards.size(); ++i) {
    // A board never read has neither value and gets no sample, rather than a false time of 0.
    const std::string value = reads[i].state == ReadState::Read
                                  ? number(reads[i].readAtUnix)
                                  : earlierLastGood(earlier, boards[i]);
    if (!value.empty())
      out += std::string(LastGood) + "{" + boardLabel(boards[i]) + "} " + value + "\n";
  }
  return out;
}

bool writeFleetMetrics(const std::string& path, const std::vector<FleetBoard>& boards,
                       const std::vector<BoardRead>& reads, const std::vector<Checked>& checked) {
  std::string earlier;
  {
    // A file that does not exist yet gives empty text, so a first run carries nothing over.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    earlier = text.str();
  }
  const std::string text = fleetMetricsText(boards, reads, checked, earlier);
  // Beside the file, under a name the collector passes over (it reads *.prom only).
  const std::string aside = path + ".writing";
  bool written = false;
  {
    std::ofstream file(aside, std::ios::binary | std::ios::trunc);
    // Flushing here shows a full disk while the stream can still be asked; the destructor would
    // swallow the error. The scope then closes the file before the rename.
    written = static_cast<bool>(file << text) && static_cast<bool>(file.flush());
  }
  std::error_code failed;
  if (written) fs::rename(aside, path, failed);
  if (written && !failed) return true;
  // After a failed write or rename the old metrics stay in place. An error of the removal itself
  // is ignored.
  fs::remove(aside, failed);
  printMessage(("Error on write of file: " + terminalName(path)).c_str());
  return false;
}
