// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliHistory.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cli/Output.h"
#include "diagnostics/TerminalText.h"
#include "history/HistoryStore.h"

namespace {

std::mutex warningsLock;
std::vector<std::string> warnings;  // guarded by warningsLock
// What this command has said: one line for records not kept, each passed file once.
bool failureSaid = false;
std::set<std::string> said;

}  // namespace

BoardHistory& cliHistory() {
  static BoardHistory history(historyLocation(), [](const std::string& line) {
    std::lock_guard lock(warningsLock);
    warnings.push_back("Warning: " + line);
  });
  return history;
}

void finishCliHistory() {
  cliHistory().flush();
  std::vector<std::string> lines;
  {
    std::lock_guard lock(warningsLock);
    lines.swap(warnings);
  }
  for (const std::string& line : lines) {
    const bool failure = line.find(historyFailureLine("")) != std::string::npos;
    if ((failure && failureSaid) || !said.insert(line).second) continue;
    failureSaid = failureSaid || failure;
    printMessage(terminalName(line).c_str());
  }
}

std::string recordHolding(const uint8_t* bytes) {
  BoardHistory& history = cliHistory();
  if (!history.enabled()) return {};
  // Newest first, each read only when the newer ones differ: the record just kept is the
  // first, however many records the board's folder holds.
  const HistoryStore store(history.folder());
  const auto now = HistoryClock::now();
  for (const RecordEntry& entry : store.entries(now, boardFolderName(callSignOf(bytes)))) {
    StoredRecord record;
    if (store.load(entry, record) && record.state.complete() &&
        std::equal(bytes, bytes + ImageSize, record.state.bytes))
      return record.path;
  }
  return {};
}
