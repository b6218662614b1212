// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/OutcomeLine.h"

#include <algorithm>

#include "cli/JsonText.h"
#include "cli/Output.h"
#include "worker/OutcomeText.h"

namespace {

bool noting = false;
OutcomeLine noted;

const char* outcomeWord(const JobOutcome& outcome) {
  switch (outcome.failure) {
    case JobFailure::None:
      return outcome.code == JobCode::Receive ? "read" : "sent";
    case JobFailure::PortOpen:
    case JobFailure::NoVersionReply:
      return "unreachable";
    case JobFailure::UnsupportedVersion:
      return "refused";
    default:
      return "failed";
  }
}

}  // namespace

void noteOutcomes() {
  noting = true;
}

bool notingOutcomes() {
  return noting;
}

void noteOutcome(const JobOutcome& outcome) {
  if (!noting) return;
  noted.outcome = outcomeWord(outcome);
  noted.busy = outcome.failure == JobFailure::PortOpen &&
               outcome.openFailure.cause == OpenFailureCause::InUse;
  noted.version = outcome.versionReply;
  noted.message.clear();
  if (outcome.succeeded()) return;
  char text[OutcomeTextCapacity];
  describeOutcome(outcome, text);
  noted.message = text;
}

void noteFailure(const char* outcome, const std::string& message) {
  noted.outcome = outcome;
  noted.message = message;
}

void noteRecord(const std::string& record) {
  noted.record = record;
}

void printOutcomeLine() {
  if (!noting) return;
  noting = false;
  printMessage(outcomeLineText(noted).c_str());
}

std::string outcomeLineText(const OutcomeLine& line) {
  return "{\"outcome\": " + jsonText(line.outcome) +
         ", \"busy\": " + (line.busy ? "true" : "false") + ", \"version\": " +
         (line.version.empty() ? "null" : jsonText(line.version, Bytes::Latin1)) +
         ", \"message\": " + jsonTextOrNull(line.message) +
         ", \"record\": " + jsonTextOrNull(line.record) + "}";
}

bool readOutcomeLine(const std::string& text, OutcomeLine& line) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  const std::string last = text.substr(start == std::string::npos ? 0 : start + 1,
                                       end - (start == std::string::npos ? 0 : start + 1));
  JsonMembers members;
  if (!parseJsonMembers(last, members)) return false;
  const auto word = [&](const char* key) {
    return members.count(key) ? members[key] : std::nullopt;
  };
  const std::optional<std::string> outcome = word("outcome");
  constexpr const char* Known[] = {"read", "sent", "unreachable", "refused", "failed"};
  if (!outcome || std::find(std::begin(Known), std::end(Known), *outcome) == std::end(Known))
    return false;
  line.outcome = *outcome;
  line.busy = word("busy").value_or("") == "true";
  line.version = word("version").value_or("");
  line.message = word("message").value_or("");
  line.record = word("record").value_or("");
  return true;
}
