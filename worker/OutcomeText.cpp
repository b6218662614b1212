// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/OutcomeText.h"

#include <cstdio>

#include "diagnostics/TerminalText.h"
#include "link/SupportedVersions.h"

namespace {

// What each job says when it ends well, fails, or is refused for its PTT state.
struct JobTexts {
  JobCode code;
  const char* success;
  const char* failure;
  const char* refusal;
};

constexpr JobTexts jobTexts[] = {
    {JobCode::Receive, "Receiving from AVR successful!", "Receiving from AVR failed at Byte 0x%X!",
     nullptr},
    {JobCode::SendAll, "Sending to AVR successful!", "Sending to AVR failed at Byte 0x%X!",
     nullptr},
    {JobCode::SendChanged, "Sending to AVR successful!", "Sending to AVR failed at Byte 0x%X!",
     nullptr},
    {JobCode::TestRogerBeep, "RogerBeep-Test executed", "TESTRB-Command failed",
     "TESTRB-Command failed: PTT is NOT OFF"},
    {JobCode::TestCall, "Call-Test executed", "TESTCALL-Command failed",
     "TESTCALL-Command failed: PTT is NOT OFF"},
    {JobCode::TestCw, "CW-Test executed", "TESTCW-Command failed",
     "TESTCW-Command failed: PTT is NOT OFF"},
    {JobCode::Reset, "Reset executed", "Reset-Command failed", nullptr},
    {JobCode::PttAuto, "PTT is now in automatic mode", "PTTAUTO-Command failed", nullptr},
    {JobCode::PttOn, "PTT is now ON", "PTTON-Command failed", nullptr},
    {JobCode::PttOff, "PTT is now OFF", "PTTOFF-Command failed", nullptr},
};

constexpr JobTexts noTexts{JobCode::None, "", "", nullptr};

const JobTexts& textsOf(JobCode code) {
  for (const JobTexts& texts : jobTexts) {
    if (texts.code == code) return texts;
  }
  return noTexts;
}

void copy(const char* from, char (&text)[OutcomeTextCapacity]) {
  std::snprintf(text, sizeof text, "%s", from);
}

}  // namespace

bool describeOutcome(const JobOutcome& outcome, char (&text)[OutcomeTextCapacity],
                     BoardText boardText) {
  const JobTexts& texts = textsOf(outcome.code);
  switch (outcome.failure) {
    case JobFailure::None:
      copy(texts.success, text);
      return true;
    case JobFailure::PortOpen:
      describeOpenFailure(outcome.portName, outcome.devicePath, outcome.openFailure, text);
      return true;
    case JobFailure::NoVersionReply:
      copy("Error getting Version-ID from AVR! Is the AVR connected?", text);
      // A command job leaves the StatusLine as it was.
      return isTransfer(outcome.code);
    case JobFailure::UnsupportedVersion: {
      if (boardText == BoardText::Escaped) {
        describeUnsupportedVersion(terminalText(outcome.versionReply).c_str(), text, sizeof text);
        return true;
      }
      char refusal[VersionTextCapacity];
      describeUnsupportedVersion(outcome.versionReply, refusal);
      copy(refusal, text);
      return true;
    }
    case JobFailure::TransferFailed:
      std::snprintf(text, sizeof text, texts.failure, static_cast<unsigned>(outcome.failedAddress));
      return true;
    case JobFailure::PttNotOff:
      copy(texts.refusal != nullptr ? texts.refusal : texts.failure, text);
      return true;
    case JobFailure::CommandFailed:
      copy(texts.failure, text);
      return true;
  }
  text[0] = '\0';
  return false;
}
