// SPDX-License-Identifier: GPL-3.0-or-later
// history: the configurations kept of every board read or written, and the way back to them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/ImageListing.h"
#include "cli/Output.h"
#include "cli/Subcommand.h"
#include "history/HistoryFolder.h"
#include "history/HistoryStore.h"

namespace {

struct HistoryOptions {
  std::string board;   // list: only this call sign's records
  std::string ref;     // show, diff, restore
  std::string second;  // diff: a number or a file
  std::string port;    // diff: a board; restore: the board to send to
  bool all = false;
  bool verify = false;
  CLI::App* show = nullptr;
  CLI::App* diff = nullptr;
  CLI::App* restore = nullptr;
  CLI::App* path = nullptr;
};

// "20261224T165003Z" as "2026-12-24 16:50:03".
std::string shownTime(const std::string& stamp) {
  if (stamp.size() != 16) return stamp;
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
         stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

// The record into image as a file that holds its known bytes; where it knows nothing, the bytes
// of base.
void recordToImage(const BoardState& state, const uint8_t* base, ParameterBlock& image) {
  for (int32_t a = 0; a < ImageSize; ++a) {
    image.bytes[a] = state.known[a] != 0 ? state.bytes[a] : base[a];
    image.heldByFile[a] = state.known[a];
  }
}

// The form's entries of the record, filled in from base where it knows nothing.
std::vector<Entry> listRecord(const BoardState& state, const uint8_t* base) {
  ParameterBlock image;
  recordToImage(state, base, image);
  return listImage(image);
}

int countDifferences(const std::vector<Entry>& before, const std::vector<Entry>& after) {
  int count = 0;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (differs(before[i], after[i])) ++count;
  }
  return count;
}

// The history folder, or a message and "" when it is off or has none.
std::string historyFolder() {
  const HistoryLocation location = historyLocation();
  if (!location.enabled) {
    printMessage("The board history is off (QUORVANE_HISTORY=off)");
    return "";
  }
  if (location.folder.empty()) printMessage(("No board history: " + location.error).c_str());
  return location.folder;
}

bool isNumber(const std::string& text) {
  return !text.empty() && text.size() < 9 &&
         std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// A record by the number the list shows (1 is the newest), by its file name in the history, or
// by its path; false (reported) when there is none.
bool findRecord(const std::vector<StoredRecord>& records, const std::string& ref,
                StoredRecord& found) {
  if (isNumber(ref)) {
    const size_t number = std::stoul(ref);
    if (number >= 1 && number <= records.size()) {
      found = records[number - 1];
      return true;
    }
  } else {
    for (const StoredRecord& record : records) {
      if (std::filesystem::path(record.path).filename() == ref) {
        found = record;
        return true;
      }
    }
    if (HistoryStore::load(ref, found)) return true;
  }
  printMessage(
      ("No record " + ref + " in the board history (quorvane-cli history lists them)").c_str());
  return false;
}

// The record kept before this one of the same board; nullptr for the board's first.
const StoredRecord* recordBefore(const std::vector<StoredRecord>& records, size_t index) {
  for (size_t i = index + 1; i < records.size(); ++i) {
    if (records[i].board == records[index].board) return &records[i];
  }
  return nullptr;
}

std::string changesText(const std::vector<StoredRecord>& records, size_t index) {
  const StoredRecord& record = records[index];
  std::string text;
  if (const StoredRecord* before = recordBefore(records, index)) {
    const int count = countDifferences(listRecord(before->state, before->state.bytes),
                                       listRecord(record.state, before->state.bytes));
    text = std::to_string(count) + (count == 1 ? " parameter differs" : " parameters differ");
  } else {
    text = "first record of the board";
  }
  if (!record.state.complete()) text += "; only the written bytes known";
  if (!record.info.seen.empty()) {
    text += "; seen again " + std::to_string(record.info.seen.size()) + "x, last " +
            shownTime(record.info.seen.back().substr(0, 16));
  }
  return text;
}

int listRecords(const HistoryOptions& options) {
  const std::string folder = historyFolder();
  if (folder.empty()) return ExitFileFailed;
  const std::vector<StoredRecord> records = HistoryStore(folder).records();
  const std::string board = options.board.empty() ? "" : boardFolderName(options.board);
  char line[512];
  std::snprintf(line, sizeof line, "%4s  %-19s  %-9s  %-11s  %-13s  %s", "#", "Time (UTC)", "Board",
                "Kind", "Version", "Changes");
  bool any = false;
  for (size_t i = 0; i < records.size(); ++i) {
    const StoredRecord& record = records[i];
    if (!board.empty() && record.board != board) continue;
    if (!any) printResult(line);
    any = true;
    std::snprintf(line, sizeof line, "%4zu  %-19s  %-9s  %-11s  %-13s  %s", i + 1,
                  shownTime(record.name.stamp).c_str(), record.board.c_str(),
                  recordKindName(record.name.kind), record.info.version.c_str(),
                  changesText(records, i).c_str());
    printResult(line);
  }
  if (!any)
    printMessage(("No records in " + folder + (board.empty() ? "" : " of " + board)).c_str());
  return ExitSuccess;
}

int showRecord(const HistoryOptions& options) {
  const std::string folder = historyFolder();
  StoredRecord record;
  if (folder.empty() || !findRecord(HistoryStore(folder).records(), options.ref, record)) {
    return ExitFileFailed;
  }
  printResult(("File: " + record.path).c_str());
  printResult(("Time: " + shownTime(record.name.stamp) + " UTC").c_str());
  printResult(("Board: " + record.board).c_str());
  printResult((std::string("Kind: ") + recordKindName(record.name.kind)).c_str());
  printResult(("Version: " + record.info.version).c_str());
  printResult(("Port: " + record.info.port).c_str());
  if (record.name.kind == RecordKind::AfterSend) {
    printResult(("Written: " + addressList(record.info.written)).c_str());
  }
  for (const std::string& seen : record.info.seen) {
    printResult(("Seen again: " + shownTime(seen.substr(0, 16)) + seen.substr(16)).c_str());
  }
  if (!record.state.complete()) {
    // Nothing else of the board is known: a listing would show zeros as its values.
    std::string known;
    for (int32_t a = 0; a < ImageSize; ++a) {
      if (record.state.known[a] == 0) continue;
      char pair[8];
      std::snprintf(pair, sizeof pair, "%s%02X=%02X", known.empty() ? "" : " ",
                    static_cast<unsigned>(a), record.state.bytes[a]);
      known += pair;
    }
    printResult(("Only the written bytes are known (address=value): " + known).c_str());
    return ExitSuccess;
  }
  printResult("");
  printListing(listRecord(record.state, record.state.bytes), output.results);
  return ExitSuccess;
}

// The record kept before first of the same board; nullptr when first is the board's first.
const StoredRecord* recordBeforeOf(const std::vector<StoredRecord>& records,
                                   const StoredRecord& first) {
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].path == first.path) return recordBefore(records, i);
  }
  return nullptr;
}

// What diff compares a record with: the board on --port, another record (by number or file
// name), a .eep file, or else the board's record before it.
int readOther(const HistoryOptions& options, const std::vector<StoredRecord>& records,
              const StoredRecord& first, const Settings& settings, BoardState& other) {
  std::fill(other.known, other.known + ImageSize, 1);
  ParameterBlock image;
  if (!options.port.empty()) {
    if (int failed = readSource({"", options.port}, image, settings); failed != ExitSuccess) {
      return failed;
    }
    std::copy(image.bytes, image.bytes + ImageSize, other.bytes);
    return ExitSuccess;
  }
  if (options.second.empty()) {
    const StoredRecord* before = recordBeforeOf(records, first);
    if (before == nullptr) {
      printMessage("The record is its board's first: give another record, --port P or a file");
      return ExitUsage;
    }
    other = before->state;
    return ExitSuccess;
  }
  StoredRecord second;
  const bool isRecordFile =
      std::any_of(records.begin(), records.end(),
                  [&](const StoredRecord& record) {
                    return std::filesystem::path(record.path).filename() == options.second;
                  }) ||
      HistoryStore::load(options.second, second);
  if (isNumber(options.second) || isRecordFile) {
    if (!findRecord(records, options.second, second)) return ExitFileFailed;
    other = second.state;
    return ExitSuccess;
  }
  if (!loadImage(options.second, image)) return ExitFileFailed;
  std::copy(image.bytes, image.bytes + ImageSize, other.bytes);
  return ExitSuccess;
}

int diffRecord(const HistoryOptions& options, const Settings& settings) {
  const std::string folder = historyFolder();
  if (folder.empty()) return ExitFileFailed;
  const std::vector<StoredRecord> records = HistoryStore(folder).records();
  StoredRecord first;
  if (!findRecord(records, options.ref, first)) return ExitFileFailed;
  BoardState other;
  if (int failed = readOther(options, records, first, settings, other); failed != ExitSuccess) {
    return failed;
  }
  // A byte that one side does not know counts as equal. Against the record before it, the
  // record is the later state: what changed then.
  std::vector<Entry> from = listRecord(first.state, other.bytes);
  std::vector<Entry> to = listRecord(other, first.state.bytes);
  if (options.second.empty() && options.port.empty()) std::swap(from, to);
  const int differences = printDifferences(from, to, output.results);
  return differences == 0 ? ExitSuccess : ExitBoardFailed;
}

int restoreRecord(const HistoryOptions& options, const Settings& settings) {
  const std::string folder = historyFolder();
  StoredRecord record;
  if (folder.empty() || !findRecord(HistoryStore(folder).records(), options.ref, record)) {
    return ExitFileFailed;
  }
  // Only what the record knows is sent, as for a file that holds only those bytes.
  ParameterBlock target;
  recordToImage(record.state, record.state.bytes, target);
  return sendImage({options.port, options.all, options.verify}, target, settings);
}

int showPath() {
  const std::string folder = historyFolder();
  if (folder.empty()) return ExitFileFailed;
  printResult(folder.c_str());
  return ExitSuccess;
}

int runHistory(const HistoryOptions& options, const Settings& settings) {
  if (options.show->parsed()) return showRecord(options);
  if (options.diff->parsed()) return diffRecord(options, settings);
  if (options.restore->parsed()) return restoreRecord(options, settings);
  if (options.path->parsed()) return showPath();
  return listRecords(options);
}

}  // namespace

Subcommand setupHistory(CLI::App& app, const Settings& settings) {
  auto options = std::make_shared<HistoryOptions>();
  CLI::App* history = app.add_subcommand(
      "history",
      "The configurations kept of every board read or written: list, show, diff, restore");
  history->require_subcommand(0, 1);
  history->add_option("-b,--board", options->board, "Only the records of this call sign");
  const char* refHelp = "The record: its number in the list, or its file name";
  options->show = history->add_subcommand("show", "Every parameter of a record");
  options->show->add_option("ref", options->ref, refHelp)->required();
  options->diff = history->add_subcommand(
      "diff", "Differences of a record from the one before it, another record, a board or a file");
  options->diff->add_option("ref", options->ref, refHelp)->required();
  CLI::Option* second = options->diff->add_option("other", options->second,
                                                  "Another record's number, or a .eep file");
  options->diff
      ->add_option("-p,--port", options->port, std::string("A board to compare with: ") + PortHelp)
      ->check(portNameCheck())
      ->excludes(second);
  options->restore = history->add_subcommand(
      "restore", "Sends a record to the board, as send sends a file, then resets it");
  options->restore->add_option("ref", options->ref, refHelp)->required();
  options->restore->add_option("-p,--port", options->port, PortHelp)
      ->check(portNameCheck())
      ->required();
  options->restore->add_flag("--all", options->all,
                             "Write every byte, without reading the board first");
  options->restore->add_flag("--verify", options->verify,
                             "Read every byte back after writing; fail on a difference");
  options->path = history->add_subcommand("path", "The folder that holds the history");
  return {history, [options, &settings] { return runHistory(*options, settings); }};
}
