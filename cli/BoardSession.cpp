#include "cli/BoardSession.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "worker/OutcomeText.h"

namespace {

constexpr int32_t NoAddress = -1;

// The address of a transfer's progress text ("Connection established:  Reading Byte 0x1D!"),
// with writing true for the writes; NoAddress for every other text.
int32_t progressAddress(const char* text, bool& writing) {
  char verb[8] = {};
  unsigned address = 0;
  if (std::sscanf(text, "Connection established:  %7s Byte 0x%X!", verb, &address) != 2) {
    return NoAddress;
  }
  writing = std::strcmp(verb, "Writing") == 0;
  return static_cast<int32_t>(address);
}

}  // namespace

BoardSession::BoardSession(const std::string& portName, bool showProgress)
    : progress(showProgress) {
  port.set(portName.c_str());
  eepromImage.setStatusTarget(this, StatusLineId);
  worker.start(*this, port);
}

BoardSession::~BoardSession() {
  worker.stop();
  eepromImage.setStatusTarget(nullptr, 0);
}

std::vector<std::string> BoardSession::run(JobCode code) {
  {
    std::lock_guard lock(mutex);
    statuses.clear();
    writingChanged = code == JobCode::SendChanged;
  }
  const uint32_t job = worker.finishedCodes();
  worker.submit(code);
  std::vector<std::string> standing{standingAfter(job)};
  // A successful send queued the controller's reset; it belongs to the same command.
  const bool send = code == JobCode::SendAll || code == JobCode::SendChanged;
  if (send && standing[0] == SendSucceeded) standing.push_back(standingAfter(job + 1));
  return standing;
}

std::string BoardSession::standingAfter(uint32_t job) {
  // The worker tells of a job's end only by its count; a command line can look every 2 ms.
  while (worker.finishedCodes() <= job) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::lock_guard lock(mutex);
  progress.end();
  std::string last;
  for (const auto& [index, text] : statuses) {
    if (index == job) last = text;
  }
  return last;
}

bool BoardSession::checkVersion(std::string& reply) {
  {
    std::lock_guard lock(mutex);
    statuses.clear();
  }
  JobOutcome outcome;
  port.get(outcome.portName);
  if (!openAndCheckVersion(outcome, *this, JobKind::Transfer)) {
    char text[OutcomeTextCapacity];
    describeOutcome(outcome, text);
    std::lock_guard lock(mutex);
    statuses.emplace_back(0, text);
    return false;
  }
  eepromImage.close();
  reply = outcome.versionReply;
  return true;
}

std::string BoardSession::lastStatus() {
  std::lock_guard lock(mutex);
  return statuses.empty() ? std::string() : statuses.back().second;
}

void BoardSession::setItemText(int32_t controlId, const char* text) {
  if (controlId != StatusLineId) return;
  std::lock_guard lock(mutex);
  if (showProgressText(text)) return;
  progress.end();
  // Texts come from the worker thread while a job runs, before that job is counted as finished:
  // the count tells which job showed them, however soon the next one follows.
  statuses.emplace_back(worker.finishedCodes(), text);
}

// Draws the bar for a progress text; false for any other text.
bool BoardSession::showProgressText(const char* text) {
  bool writing = false;
  const int32_t address = progressAddress(text, writing);
  if (address == NoAddress) return false;
  if (!writing || !writingChanged) {
    if (address == 0) progress.begin(ImageSize);
    progress.update(address);
    return true;
  }
  // A Send (Update) passes every address but writes only the flagged ones.
  int32_t done = 0;
  for (int32_t i = 0; i < address && i < ImageSize; ++i) done += flagged[i];
  if (address == 0) progress.begin(flaggedTotal);
  progress.update(done);
  return true;
}

void BoardSession::formToImage() {
  // The file's bytes through the image's setters: flags rise exactly where the board differs.
  if (sendSource != nullptr) {
    for (int32_t i = 0; i < ImageSize; ++i) {
      if (sendSource->changed[i] != 0) eepromImage.setU8(i, sendSource->bytes[i]);
    }
  }
  std::lock_guard lock(mutex);
  flaggedTotal = 0;
  for (int32_t i = 0; i < ImageSize; ++i) {
    flagged[i] = eepromImage.changed[i] != 0 ? 1 : 0;
    flaggedTotal += flagged[i];
  }
}
