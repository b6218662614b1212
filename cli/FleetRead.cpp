// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetRead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/ChildProcess.h"
#include "cli/CliHistory.h"
#include "cli/OutcomeLine.h"
#include "history/HistoryRecord.h"
#include "history/HistoryStore.h"
#include "image/HexText.h"

namespace {

using Clock = std::chrono::steady_clock;

// A child gives a file of a few hundred bytes: more is a fault; of its standard error the last
// lines tell why.
constexpr size_t OutputCap = MaxEepromFileSize;
constexpr size_t ErrorTail = 4 * 1024;
// Of a child's other lines on standard error, the last ones shown, each at most so long.
constexpr size_t ShownLines = 5;
constexpr size_t LineCap = 300;
// Between tries on a port another run holds.
constexpr double BusyPause = 0.25;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// The port as this machine's history records it: where the board is, and through what.
std::string sitePortName(const FleetBoard& board) {
  std::string name = board.port + " via";
  for (const std::string& word : board.via) name += " " + word;
  name.resize(std::min(name.size(), static_cast<size_t>(SelectedPort::Capacity - 1)));
  return name;
}

// The words that run quorvane-cli with arguments for the board: this program here, the site's
// through via.
std::vector<std::string> childWords(const FleetBoard& board, std::vector<std::string> arguments) {
  std::vector<std::string> words = board.via;
  if (words.empty()) {
    std::string self = ownExecutable();
    words.push_back(self.empty() ? "quorvane-cli" : self);
  } else {
    words.push_back("quorvane-cli");
  }
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

// What one child said: its outcome line, its file, its other lines.
struct ChildSaid {
  bool answered = false;  // it gave an outcome line
  OutcomeLine line;
  std::string out;
  std::vector<std::string> warnings;
};

// Why a child gave no outcome line, as one line of text.
std::string silence(const std::string& program, const ChildRun& run, double seconds,
                    std::vector<std::string>& warnings) {
  if (!run.started) return run.startError;
  if (run.timedOut) return "no answer in " + secondsText(seconds) + " s";
  if (run.overflowed)
    return program + " wrote more than " + std::to_string(OutputCap / 1024) + " KiB: ended";
  if (warnings.empty()) return program + " ended with exit code " + std::to_string(run.exitCode);
  std::string last = warnings.back();
  warnings.pop_back();
  return last;
}

ChildSaid heard(const ChildRun& run, const std::string& program, double seconds) {
  ChildSaid said;
  said.out = run.out;
  std::vector<std::string> lines = linesOf(run.err);
  said.answered =
      run.started && !run.timedOut && !run.overflowed && readOutcomeLine(run.err, said.line);
  if (said.answered) {
    lines.pop_back();
    // The child's own line for its failure says what the outcome's message says.
    std::erase_if(lines, [&](const std::string& line) { return line == said.line.message; });
  } else {
    said.line.message = silence(program, run, seconds, lines);
  }
  // A child that wrote without end says so in its last lines alone.
  if (lines.size() > ShownLines) lines.erase(lines.begin(), lines.end() - ShownLines);
  for (std::string& line : lines)
    if (line.size() > LineCap) line.resize(LineCap);
  said.warnings = lines;
  return said;
}

// Runs quorvane-cli for the board until it answers, waiting for a port another run holds,
// all within seconds.
ChildSaid askBoard(const FleetBoard& board, const std::vector<std::string>& arguments,
                   const std::string* input, double seconds) {
  const std::vector<std::string> words = childWords(board, arguments);
  const std::string program = board.via.empty() ? "quorvane-cli" : board.via[0];
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  for (;;) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    ChildLimits limits;
    limits.seconds = std::max(left, 0.001);
    limits.outputBytes = OutputCap;
    limits.errorTailBytes = ErrorTail;
    limits.input = input;
    ChildRun run = runChild(words, limits);
    ChildSaid said = heard(run, program, seconds);
    if (!said.answered || !said.line.busy) return said;
    if (std::chrono::duration<double>(deadline - Clock::now()).count() < BusyPause) return said;
    std::this_thread::sleep_for(std::chrono::duration<double>(BusyPause));
  }
}

// The call sign the board had: its expected file's, else that of its newest record here.
std::string knownCallSign(const FleetBoard& board) {
  if (!board.expect.empty()) return callSignOf(board.expected.data());
  BoardHistory& history = cliHistory();
  if (!history.enabled()) return {};
  // Its reads through any command to the same port at a site.
  const std::string port = board.port + " via ";
  for (const StoredRecord& record : HistoryStore(history.folder()).records()) {
    if (record.state.complete() && record.info.port.rfind(port, 0) == 0)
      return callSignOf(record.state.bytes);
  }
  return {};
}

// A site's read is kept here, under the call sign the file holds.
void keepSiteRead(const FleetBoard& board, const BoardRead& read) {
  JobOutcome outcome;
  outcome.code = JobCode::Receive;
  outcome.completed = true;
  std::copy(read.bytes.begin(), read.bytes.end(), outcome.bytes);
  std::memcpy(outcome.versionReply, read.version.c_str(),
              std::min(read.version.size(), sizeof outcome.versionReply - 1));
  const std::string port = sitePortName(board);
  std::memcpy(outcome.portName, port.c_str(), port.size() + 1);
  if (HistoryObserver* history = cliHistory().observer()) history->jobEnded(outcome);
}

void takeFile(const FleetBoard& board, const ChildSaid& said, BoardRead& read) {
  ParameterBlock image;
  if (!image.loadText(said.out) ||
      std::count(image.heldByFile, image.heldByFile + ImageSize, 1) < ImageSize) {
    read.message = "the board's receive gave no whole configuration file";
    return;
  }
  std::copy(image.bytes, image.bytes + ImageSize, read.bytes.begin());
  read.state = ReadState::Read;
  if (board.via.empty()) return;  // the child kept its read
  const std::string known = knownCallSign(board);
  const std::string held = callSignOf(read.bytes.data());
  if (!known.empty() && held != known) read.foreignCallSign = held;
  keepSiteRead(board, read);
}

// The history's time stamp ("20270104T061200Z") in the extended form JSON readers expect.
std::string utcText(HistoryClock::time_point when) {
  const std::string basic = timeStamp(when);
  return basic.substr(0, 4) + "-" + basic.substr(4, 2) + "-" + basic.substr(6, 5) + ":" +
         basic.substr(11, 2) + ":" + basic.substr(13);
}

void readBoard(const FleetBoard& board, double seconds, BoardRead& read) {
  const auto begin = Clock::now();
  const ChildSaid said = askBoard(
      board, {"receive", "--port", board.port, "-o", "-", "--json-outcome"}, nullptr, seconds);
  read.warnings = said.warnings;
  read.version = said.line.version;
  read.message = said.line.message;
  read.record = board.via.empty() ? said.line.record : "";
  if (said.line.outcome == "refused") read.state = ReadState::Refused;
  if (said.answered && said.line.outcome == "read") takeFile(board, said, read);
  read.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  const auto now = HistoryClock::now();
  read.readAt = utcText(now);
  read.readAtUnix = std::chrono::duration<double>(now.time_since_epoch()).count();
}

}  // namespace

std::vector<BoardRead> readFleet(const std::vector<FleetBoard>& boards, const FleetPace& pace,
                                 const BoardDone& done) {
  std::vector<BoardRead> reads(boards.size());
  std::vector<bool> finished(boards.size(), false);
  std::mutex told;
  size_t nextTold = 0;
  forEachAtOnce(boards.size(), pace.jobs, [&](size_t i) {
    readBoard(boards[i], pace.seconds, reads[i]);
    std::lock_guard lock(told);
    finished[i] = true;
    for (; nextTold < boards.size() && finished[nextTold]; ++nextTold)
      if (done) done(nextTold, reads[nextTold]);
  });
  // The records of the reads at sites are on disk before they are looked up.
  finishCliHistory();
  for (size_t i = 0; i < boards.size(); ++i) {
    if (!boards[i].via.empty() && reads[i].state == ReadState::Read)
      reads[i].record = recordHolding(reads[i].bytes.data());
  }
  return reads;
}

void forEachAtOnce(size_t count, int jobs, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> workers;
  const size_t threads = std::min(count, static_cast<size_t>(std::max(jobs, 1)));
  for (size_t i = 1; i < threads; ++i) workers.emplace_back(worker);
  worker();
  for (std::thread& thread : workers) thread.join();
}

BoardSend sendExpected(const FleetBoard& board, double seconds) {
  std::string file;
  {
    std::ifstream in(board.expectPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    file = text.str();
  }
  const ChildSaid said = askBoard(
      board, {"send", "--port", board.port, "--verify", "--json-outcome", "-"}, &file, seconds);
  BoardSend send;
  send.sent = said.answered && said.line.outcome == "sent";
  send.outcome = said.answered ? said.line.outcome : "unreachable";
  send.message = said.line.message;
  send.warnings = said.warnings;
  return send;
}
