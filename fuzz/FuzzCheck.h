// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// The standard error the run started with. scripts/fuzz.sh closes the targets' own standard
// error (-close_fd_mask=2: millions of "Error on open of file" lines would only fill the log),
// so a finding is written here, where libFuzzer and the sanitizers report too.
inline const int fuzzReportFd = ::dup(STDERR_FILENO);

// A broken invariant is a finding: say which one, then abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      dprintf(fuzzReportFd >= 0 ? fuzzReportFd : STDERR_FILENO, "%s:%d: check failed: %s\n", \
              __FILE__, __LINE__, #condition);                                               \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)
