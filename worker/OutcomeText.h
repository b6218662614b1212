// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "worker/JobOutcome.h"
#include "worker/OpenFailureText.h"

inline constexpr int OutcomeTextCapacity = OpenFailureTextCapacity;

// The words for a job's end, made here only: the StatusLine shows them, the command line prints
// them. True when the StatusLine shows the text; false when it keeps the one it had (a command
// job whose version query got no reply), and text then still says what went wrong.
bool describeOutcome(const JobOutcome& outcome, char (&text)[OutcomeTextCapacity]);
