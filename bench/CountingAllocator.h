// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Counts the heap allocations made by the calling thread while counting is on.
void startCountingAllocations();
uint64_t stopCountingAllocations();
