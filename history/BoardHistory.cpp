// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/BoardHistory.h"

#include <cstdio>

#include "diagnostics/TerminalText.h"
BoardHistory::BoardHistory(const HistoryLocation& location, HistoryWriter::Report report)
    : folder_(location.folder) {
  if (!location.enabled) return;
  writer = std::make_unique<HistoryWriter>(location.folder, location.error, std::move(report));
  observer_ = std::make_unique<HistoryObserver>(*writer);
}

void BoardHistory::flush() {
  if (writer) writer->flush();
}

void BoardHistory::reportOnStandardError(const std::string& line) {
  std::fprintf(stderr, "%s\n", terminalName(line).c_str());
}
