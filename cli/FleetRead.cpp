// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetRead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "cli/ChildProcess.h"
#include "cli/CliHistory.h"
#include "cli/Output.h"
#include "cli/StandardStreams.h"
#include "history/HistoryStore.h"
#include "image/HexText.h"
#include "link/SupportedVersions.h"
#include "worker/OutcomeText.h"

namespace {

// The words of the child's report: "state", "version", "message", "record", "bytes".
constexpr const char* StateNames[] = {"read", "unreachable", "refused"};

// Text from a board or a peer on one line of the report, its control bytes escaped.
std::string oneLine(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte != 0x7F) {
      out.push_back(ch);
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out.append(escaped);
  }
  return out;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(oneLine(line));
    at = end + 1;
  }
  return lines;
}

// The hidden child's report into read; false when it gave none.
bool takeChildReport(const std::string& text, BoardRead& read) {
  bool stated = false;
  bool hasBytes = false;
  for (const std::string& line : linesOf(text)) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "state") {
      for (size_t i = 0; i < std::size(StateNames); ++i) {
        if (value == StateNames[i]) {
          read.state = static_cast<ReadState>(i);
          stated = true;
        }
      }
    } else if (key == "version") {
      read.version = value;
    } else if (key == "message") {
      read.message = value;
    } else if (key == "record") {
      read.record = value;
    } else if (key == "bytes" && value.size() == 2 * ImageSize) {
      for (int32_t i = 0; i < ImageSize; ++i)
        read.bytes[i] = static_cast<uint8_t>(hexToInt(value.data() + 2 * i, 2));
      hasBytes = true;
    }
  }
  return stated && (read.state != ReadState::Read || hasBytes);
}

void readHere(const FleetBoard& board, BoardRead& read) {
  std::string self = ownExecutable();
  if (self.empty()) self = "quorvane-cli";
  const ChildRun run = runChild({self, "fleet", "board", "--port", board.port});
  read.warnings = linesOf(run.err);
  if (!run.started) {
    read.message = run.startError;
  } else if (!takeChildReport(run.out, read)) {
    read.state = ReadState::Unreachable;
    read.message = "the board's reader ended with exit code " + std::to_string(run.exitCode);
  }
}

// The version reply that a refusal line of the receive at the site names; false for any other.
bool refusedVersion(const std::string& line, std::string& version) {
  constexpr std::string_view Mark = "@VERSION@";
  char marker[VersionTextCapacity];
  describeUnsupportedVersion(std::string(Mark).c_str(), marker);
  const std::string_view form(marker);
  const size_t at = form.find(Mark);
  if (at == std::string_view::npos) return false;
  const std::string_view before = form.substr(0, at);
  const std::string_view after = form.substr(at + Mark.size());
  if (line.size() < before.size() + after.size() || line.compare(0, before.size(), before) != 0 ||
      line.compare(line.size() - after.size(), after.size(), after) != 0)
    return false;
  version = line.substr(before.size(), line.size() - before.size() - after.size());
  return true;
}

// The port as this machine's history records it: where the board is, and through what.
std::string sitePortName(const FleetBoard& board) {
  std::string name = board.port + " via";
  for (const std::string& word : board.via) name += " " + word;
  name.resize(std::min(name.size(), static_cast<size_t>(SelectedPort::Capacity - 1)));
  return name;
}

// The site's receive writes the file to its standard output; the read is kept here.
void readAtSite(const FleetBoard& board, BoardRead& read) {
  std::vector<std::string> words = board.via;
  words.insert(words.end(), {"quorvane-cli", "receive", "--port", board.port, "-o", "-"});
  const ChildRun run = runChild(words);
  read.warnings = linesOf(run.err);
  if (!run.started) {
    read.message = run.startError;
    return;
  }
  ParameterBlock image;
  if (run.exitCode != 0) {
    // The receive's own line is the last it wrote; ssh's lines would come before it.
    read.message = read.warnings.empty()
                       ? board.via[0] + " ended with exit code " + std::to_string(run.exitCode)
                       : read.warnings.back();
    if (!read.warnings.empty()) read.warnings.pop_back();
    if (refusedVersion(read.message, read.version)) read.state = ReadState::Refused;
    return;
  }
  if (!image.loadText(run.out) ||
      std::count(image.heldByFile, image.heldByFile + ImageSize, 1) < ImageSize) {
    read.message =
        "the site's receive gave no whole configuration file (does its quorvane-cli take -o -?)";
    return;
  }
  std::copy(image.bytes, image.bytes + ImageSize, read.bytes.begin());
  read.state = ReadState::Read;
  JobOutcome outcome;
  outcome.code = JobCode::Receive;
  outcome.completed = true;
  std::copy(read.bytes.begin(), read.bytes.end(), outcome.bytes);
  const std::string port = sitePortName(board);
  std::memcpy(outcome.portName, port.c_str(), port.size() + 1);
  if (HistoryObserver* history = cliHistory().observer()) history->jobEnded(outcome);
}

void readBoard(const FleetBoard& board, BoardRead& read) {
  const auto begin = std::chrono::steady_clock::now();
  if (board.via.empty()) {
    readHere(board, read);
  } else {
    readAtSite(board, read);
  }
  read.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

}  // namespace

std::vector<BoardRead> readFleet(const std::vector<FleetBoard>& boards, int jobs) {
  std::vector<BoardRead> reads(boards.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < boards.size(); i = next++) readBoard(boards[i], reads[i]);
  };
  std::vector<std::thread> workers;
  const size_t count = std::min(boards.size(), static_cast<size_t>(std::max(jobs, 1)));
  for (size_t i = 1; i < count; ++i) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  // The records of the reads at sites are on disk before they are looked up.
  finishCliHistory();
  for (size_t i = 0; i < boards.size(); ++i) {
    if (!boards[i].via.empty() && reads[i].state == ReadState::Read)
      reads[i].record = recordHolding(reads[i].bytes.data());
  }
  return reads;
}

std::string childReport(const JobOutcome& outcome, const std::string& record) {
  ReadState state = ReadState::Unreachable;
  if (outcome.succeeded()) state = ReadState::Read;
  if (outcome.failure == JobFailure::UnsupportedVersion) state = ReadState::Refused;
  std::string report = std::string("state ") + StateNames[static_cast<int>(state)] + "\n";
  report += "version " + oneLine(outcome.versionReply) + "\n";
  if (!outcome.succeeded()) {
    char text[OutcomeTextCapacity];
    describeOutcome(outcome, text);
    report += "message " + oneLine(text) + "\n";
    return report;
  }
  char digits[2 * ImageSize + 1] = "";
  for (int32_t i = 0; i < ImageSize; ++i) appendHexDigits(outcome.bytes[i], 2, digits);
  report += std::string("bytes ") + digits + "\n";
  if (!record.empty()) report += "record " + oneLine(record) + "\n";
  return report;
}

std::string recordHolding(const uint8_t* bytes) {
  BoardHistory& history = cliHistory();
  if (!history.enabled()) return {};
  const HistoryStore store(history.folder());
  for (const StoredRecord& record : store.records(boardFolderName(callSignOf(bytes)))) {
    if (record.state.complete() && std::equal(bytes, bytes + ImageSize, record.state.bytes))
      return record.path;
  }
  return {};
}
