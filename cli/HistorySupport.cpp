// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/HistorySupport.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "cli/Output.h"
#include "diagnostics/TerminalText.h"
#include "form/FormControls.h"
#include "history/HistoryFolder.h"

namespace {

std::string fileNameOf(const RecordEntry& entry, bool eep) {
  return recordFileName(entry.name).substr(0, recordFileName(entry.name).size() - 4) +
         (eep ? ".eep" : ".info");
}

// The entry that "BOARD/FILE" names; npos for none.
size_t entryNamed(const std::vector<RecordEntry>& list, const std::string& boardAndFile) {
  const size_t slash = boardAndFile.find('/');
  if (slash == std::string::npos) return std::string::npos;
  const std::string board = boardAndFile.substr(0, slash);
  const std::string file = boardAndFile.substr(slash + 1);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].board == board &&
        (fileNameOf(list[i], true) == file || fileNameOf(list[i], false) == file)) {
      return i;
    }
  }
  return std::string::npos;
}

}  // namespace

HistoryView::HistoryView() : store(""), clock(HistoryClock::now()) {}

HistoryView::~HistoryView() {
  sayPassed();
}

bool HistoryView::open() {
  const HistoryLocation location = historyLocation();
  if (!location.enabled) {
    printMessage("The board history is off (QUORVANE_HISTORY=off)");
    return false;
  }
  if (location.folder.empty()) {
    printMessage(terminalName("No board history: " + location.error).c_str());
    return false;
  }
  store = HistoryStore(location.folder);
  list = store.entries(clock);
  return true;
}

bool HistoryView::read(size_t index, StoredRecord& record) {
  return index < list.size() && store.load(list[index], record);
}

bool isRecordNumber(const std::string& text) {
  return !text.empty() && text.size() < 9 &&
         std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool HistoryView::find(const std::string& ref, StoredRecord& record, size_t* index,
                       bool sayMissing) {
  size_t found = std::string::npos;
  if (isRecordNumber(ref)) {
    const size_t number = std::stoul(ref);
    if (number >= 1 && number <= list.size()) found = number - 1;
  } else {
    for (size_t i = 0; i < list.size() && found == std::string::npos; ++i) {
      if (fileNameOf(list[i], true) == ref || fileNameOf(list[i], false) == ref) found = i;
    }
  }
  if (found != std::string::npos && read(found, record)) {
    if (index != nullptr) *index = found;
    return true;
  }
  if (found == std::string::npos && !isRecordNumber(ref) && store.loadPath(ref, record)) {
    if (index != nullptr) *index = list.size();
    return true;
  }
  if (sayMissing) {
    printMessage(
        terminalName("No record " + ref + " in the board history (quorvane-cli history lists them)")
            .c_str());
  }
  return false;
}

bool HistoryView::recordBefore(size_t index, const StoredRecord& record, StoredRecord& before) {
  if (!record.info.before.empty()) {
    const size_t named = entryNamed(list, record.info.before);
    if (named != std::string::npos && read(named, before) &&
        before.condition != RecordCondition::Damaged) {
      return true;
    }
  }
  // One dated in the future is newer than all: before it stands the board's newest.
  const bool future = datedInFuture(record.name, clock);
  for (size_t j = future || index >= list.size() ? 0 : index + 1; j < list.size(); ++j) {
    if (datedInFuture(list[j].name, clock)) break;
    if (j == index || list[j].board != record.board ||
        !recordNameBefore(list[j].name, record.name)) {
      continue;
    }
    if (read(j, before) && before.condition != RecordCondition::Damaged) return true;
  }
  return false;
}

void HistoryView::sayPassed() {
  for (const std::string& line : store.takeSkipped()) {
    printMessage(terminalName("Board history: " + line).c_str());
  }
}

std::string shownTime(const std::string& stamp, bool utc) {
  HistoryClock::time_point time;
  if (!parseTimeStamp(stamp, time)) return stamp;
  const std::time_t seconds = HistoryClock::to_time_t(time);
  const std::tm* parts = utc ? std::gmtime(&seconds) : std::localtime(&seconds);
  if (parts == nullptr) return stamp;
  char text[96];
  if (std::strftime(text, sizeof text, utc ? "%Y-%m-%d %H:%M:%S UTC" : "%Y-%m-%d %H:%M:%S %Z",
                    parts) == 0) {
    return stamp;
  }
  return text;
}

Compared compareStates(const BoardState& from, const BoardState& to) {
  ParameterBlock fromImage;
  ParameterBlock toImage;
  for (int32_t a = 0; a < ImageSize; ++a) {
    fromImage.bytes[a] = from.known[a] != 0 ? from.bytes[a] : to.bytes[a];
    toImage.bytes[a] = to.known[a] != 0 ? to.bytes[a] : from.bytes[a];
  }
  return {listImage(fromImage), listImage(toImage)};
}

int countDifferences(const Compared& compared) {
  int count = 0;
  for (size_t i = 0; i < compared.from.size() && i < compared.to.size(); ++i) {
    if (differs(compared.from[i], compared.to[i])) ++count;
  }
  return count;
}

std::string parameterLabels(const std::vector<int32_t>& addresses) {
  std::string text;
  auto add = [&text](const std::string& label) { text += (text.empty() ? "" : ", ") + label; };
  for (int32_t address : addresses) {
    if (address < ParameterTable.front().offset) add("byte " + std::to_string(address));
  }
  for (const ParameterRow& row : ParameterTable) {
    if (std::any_of(addresses.begin(), addresses.end(),
                    [&row](int32_t a) { return a >= row.offset && a < row.offset + row.width; })) {
      add(row.label);
    }
  }
  return text;
}

std::vector<Entry> knownEntries(const BoardState& state) {
  ParameterBlock image;
  std::copy(state.bytes, state.bytes + ImageSize, image.bytes);
  const std::vector<Entry> all = listImage(image);
  std::vector<Entry> known;
  const auto& controls = formControls();
  for (size_t i = 0; i < controls.size() && i < all.size(); ++i) {
    const ParameterRow& row = *controls[i].row;
    if (std::all_of(state.known + row.offset, state.known + row.offset + row.width,
                    [](uint8_t k) { return k != 0; })) {
      known.push_back(all[i]);
    }
  }
  return known;
}

void recordToImage(const BoardState& state, ParameterBlock& block) {
  for (int32_t a = 0; a < ImageSize; ++a) {
    block.bytes[a] = state.bytes[a];
    block.heldByFile[a] = state.known[a];
  }
}

bool refuseDamaged(const StoredRecord& record, const std::string& ref) {
  if (record.condition != RecordCondition::Damaged) return false;
  printMessage(terminalName("Record " + ref + " is damaged: " + record.damage).c_str());
  return true;
}
