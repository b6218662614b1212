// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "image/ParameterBlock.h"
#include "link/LineChannel.h"
#include "port/PortTiming.h"

// How long the quit's wait for the worker can take: every wait of a job is bounded, so the job
// under way ends within the sum of its exchanges' bounds.

// The longest command lines, "VERSION" and "PTTAUTO", with their CR LF.
inline constexpr uint32_t LongestCommandBytes = 9;

// One exchange at the worst: the input flush (its time limit, then one short read), the
// command's write (its wire time and the slack), and the reply: an LF still owed by the line
// before and the reply's first byte (a read time-out each), the line's time limit, the read
// time-out the byte that passes it may take, and the wait for the LF behind the CR.
inline constexpr int32_t ExchangeBoundMs =
    FlushTimeLimitMs + FlushTimeoutMs + wireTimeMs(LongestCommandBytes) + WriteSlackMs +
    2 * ReadTimeoutMs + LineTimeLimitMs + ReadTimeoutMs + LineFeedWaitMs;

// A job makes the version query and at most one exchange per byte of the block.
inline constexpr int32_t JobExchangeLimit = ImageSize + 1;

// The figure that the quit's wait is promised within (the comments and docs quote it by name);
// a line that stays silent or never ends fails the exchange it is in and ends a transfer at
// once, so then the wait is one exchange: about 3 s.
inline constexpr int32_t QuitWaitBoundSeconds = 165;
static_assert(QuitWaitBoundSeconds * 1000 >= JobExchangeLimit * ExchangeBoundMs,
              "a job's exchanges may take longer than the quit's wait is promised");

// On a network port the reply's first byte (line ends skipped before it in the same wait) may
// wait up to the link's ceiling instead of the read time-out; the rest of an exchange is bounded
// as on a serial port. The open, with its retries of a busy server, keeps within its own limit.
inline constexpr int32_t NetworkExchangeBoundMs =
    ExchangeBoundMs - ReadTimeoutMs + NetworkReplyWaitCeilingMs;
inline constexpr int32_t NetworkQuitWaitBoundSeconds = 355;
// A server that turns the job away after the open is tried again within the retry window, the
// last try an open of its own.
inline constexpr int32_t NetworkOpenBoundMs =
    NetworkRetryWindowMs + NetworkRetryPauseMs + NetworkOpenTimeLimitMs;
static_assert(NetworkQuitWaitBoundSeconds * 1000 >=
                  NetworkOpenBoundMs + JobExchangeLimit * NetworkExchangeBoundMs,
              "a job's open and exchanges over the network may take longer than the quit's wait "
              "is promised");
