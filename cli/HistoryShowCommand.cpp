// SPDX-License-Identifier: GPL-3.0-or-later
// history show: a record's every parameter by the form's labels, and how it came to be kept.
#include <memory>
#include <string>
#include <vector>

#include "cli/HistorySupport.h"
#include "cli/Output.h"
#include "diagnostics/TerminalText.h"

namespace {

void printHeader(const StoredRecord& record, bool future, bool utc) {
  printResult(("File: " + terminalName(record.path)).c_str());
  printResult(
      ("Time: " + shownTime(record.name.stamp, utc) + (future ? " (dated in the future)" : ""))
          .c_str());
  printResult(("Board: " + terminalName(record.board)).c_str());
  printResult((std::string("Kind: ") + recordKindName(record.name.kind)).c_str());
  printResult(("Version: " + terminalText(record.info.version)).c_str());
  printResult(("Port: " + terminalText(record.info.port)).c_str());
  if (record.name.kind == RecordKind::AfterSend) {
    printResult(("Written: " + parameterLabels(record.info.written)).c_str());
  }
  if (!record.info.unconfirmed.empty()) {
    std::vector<int32_t> addresses;
    for (const UnconfirmedWrite& write : record.info.unconfirmed)
      addresses.push_back(write.address);
    printResult(("Not confirmed (the board may hold the value before or the one sent): " +
                 parameterLabels(addresses))
                    .c_str());
  }
  for (const std::string& seen : record.info.seen) {
    printResult(("Seen again: " + shownTime(seen.substr(0, 16), utc) + seenRest(seen)).c_str());
  }
}

int showRecord(const std::string& ref, const HistoryCommon& common) {
  HistoryView view;
  StoredRecord record;
  if (!view.open() || !view.find(ref, record)) return ExitFileFailed;
  printHeader(record, datedInFuture(record.name, view.now()), common.utc);
  if (refuseDamaged(record, ref)) return ExitFileFailed;
  printResult("");
  if (record.condition == RecordCondition::Partial) {
    // Nothing else of the board is known: a whole listing would show zeros as its values.
    printResult("Only the written bytes are known:");
    printListing(knownEntries(record.state), output.results);
    return ExitSuccess;
  }
  ParameterBlock image;
  recordToImage(record.state, image);
  printListing(listImage(image), output.results);
  return ExitSuccess;
}

}  // namespace

Subcommand setupHistoryShow(CLI::App& history, const HistoryCommon& common) {
  auto ref = std::make_shared<std::string>();
  CLI::App* show = history.add_subcommand("show", "Every parameter of a record");
  show->add_option("ref", *ref, RecordRefHelp)->required();
  return {show, [ref, &common] { return showRecord(*ref, common); }};
}
