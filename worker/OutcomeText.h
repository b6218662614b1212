// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "worker/JobOutcome.h"
#include "worker/OpenFailureText.h"

inline constexpr int OutcomeTextCapacity = OpenFailureTextCapacity;

// The words for a job's end, made here only: the StatusLine shows them, the command line prints
// them. True when the StatusLine shows the text; false when it keeps the one it had (a command
// job whose version query got no reply), and text then still says what went wrong.
// With BoardText::Escaped, what the board sent (its version reply) stands there as terminalText
// shows it: for a terminal, which would obey its control bytes.
enum class BoardText { AsReceived, Escaped };
bool describeOutcome(const JobOutcome& outcome, char (&text)[OutcomeTextCapacity],
                     BoardText boardText = BoardText::AsReceived);
