// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local uint64_t allocations = 0;
}  // namespace

void startCountingAllocations() {
  allocations = 0;
  counting = true;
}

uint64_t stopCountingAllocations() {
  counting = false;
  return allocations;
}

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
