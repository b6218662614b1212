// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandSupport.h"
#include "cli/ImageListing.h"
#include "cli/Subcommand.h"
#include "history/HistoryStore.h"

// What the history's subcommands share: the options of `history` itself, and the history as
// one command sees it.
struct HistoryCommon {
  bool utc = false;  // times in UTC rather than local time
};

// The subcommands of `history`, one file each; their setup adds them to history.
Subcommand setupHistoryShow(CLI::App& history, const HistoryCommon& common);
Subcommand setupHistoryDiff(CLI::App& history, const Settings& settings);
Subcommand setupHistoryRestore(CLI::App& history, const Settings& settings);
Subcommand setupHistoryPath(CLI::App& history);

inline constexpr const char* RecordRefHelp = "The record: its number in the list, or its file name";

// The history folder for one command: the records by name, in the list's order, read on demand;
// the files it passes over named once on standard error.
class HistoryView {
 public:
  HistoryView();
  ~HistoryView();
  HistoryView(const HistoryView&) = delete;
  HistoryView& operator=(const HistoryView&) = delete;

  // false (said) when the history is off or has no folder.
  bool open();
  const std::string& folder() const { return store.folder(); }
  const std::vector<RecordEntry>& entries() const { return list; }
  HistoryClock::time_point now() const { return clock; }
  bool read(size_t index, StoredRecord& record);
  // A record by the number the list shows (1 is the newest), its file name or its path; false
  // (said) when there is none. index is its place in entries, or entries().size() for a path.
  bool find(const std::string& ref, StoredRecord& record, size_t* index = nullptr,
            bool sayMissing = true);
  // The record before the one at index: the one its send began from, or else the newest earlier
  // record of the same board that says what it holds (never one dated in the future). false
  // when there is none.
  bool recordBefore(size_t index, const StoredRecord& record, StoredRecord& before);
  // Says the files passed over so far.
  void sayPassed();

 private:
  HistoryStore store;
  std::vector<RecordEntry> list;
  HistoryClock::time_point clock;
};

bool isRecordNumber(const std::string& text);

// "20261224T165003Z" as "2026-12-24 17:50:03 CET" in local time, or "... UTC" with utc.
std::string shownTime(const std::string& stamp, bool utc);

// The form's entries of two states, each filled in from the other where it knows nothing: a
// byte that one side does not know counts as equal. The list and diff both count by it.
struct Compared {
  std::vector<Entry> from;
  std::vector<Entry> to;
};
Compared compareStates(const BoardState& from, const BoardState& to);
int countDifferences(const Compared& compared);

// The form's labels of the parameters that hold the addresses, in the form's order, joined by
// ", "; an address the form does not show as "byte N".
std::string parameterLabels(const std::vector<int32_t>& addresses);
// The form's entries whose every byte state knows.
std::vector<Entry> knownEntries(const BoardState& state);
// The record's bytes as a file's would be, each known byte flagged: what restore sends.
void recordToImage(const BoardState& state, ParameterBlock& block);
// A damaged record said on standard error; true when it is damaged.
bool refuseDamaged(const StoredRecord& record, const std::string& ref);
