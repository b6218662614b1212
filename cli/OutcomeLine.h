// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "worker/JobOutcome.h"

// The end of a receive or a send as one JSON line on standard error, its last line, for scripts
// and for this program's own children (fleet reads every board through it, here and at a site):
//   {"outcome": "read", "busy": false, "version": "VERSION 2.3.1", "message": null,
//    "record": "/home/op/.local/share/quorvane/history/DB0XYZ/....eep"}
// outcome is read, sent, unreachable, refused (the firmware's version) or failed (the transfer
// or the verify); busy says the port was in use by another program.
struct OutcomeLine {
  std::string outcome = "unreachable";
  bool busy = false;
  std::string version;
  std::string message;
  std::string record;
};

// From now on the outcomes that the command reports are noted for the line.
void noteOutcomes();
// Whether noteOutcomes was called: what only the line needs is looked up only then.
bool notingOutcomes();
// The outcome of a job as the command reported it; ignored unless noteOutcomes was called.
void noteOutcome(const JobOutcome& outcome);
// A failure that is no job's (the verify, no worker): its outcome word and text.
void noteFailure(const char* outcome, const std::string& message);
// The record that holds the command's read or send.
void noteRecord(const std::string& record);
// Prints the noted line, if noting; once.
void printOutcomeLine();

std::string outcomeLineText(const OutcomeLine& line);
// The line, when text's last line is one; false for any other text.
bool readOutcomeLine(const std::string& text, OutcomeLine& line);
