// SPDX-License-Identifier: GPL-3.0-or-later
// The manual-reset event and the selected port name, the two things both threads touch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "tests/support/WorkerWaits.h"
#include "worker/ManualResetEvent.h"
#include "worker/SelectedPort.h"

namespace {

#ifdef __linux__
long currentThreadId() {
  return static_cast<long>(::syscall(SYS_gettid));
}

// True once the thread tid sleeps in the kernel, that is once it blocks in a wait.
bool asleep(long tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name = line.rfind(')');  // the state follows the name in parentheses
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}
#else
// Elsewhere the thread's announcement alone has to do.
long currentThreadId() {
  return 1;
}

bool asleep(long) {
  return true;
}
#endif

TEST(ManualResetEvent, StaysSignalledUntilReset) {
  ManualResetEvent event;
  event.set();
  event.wait();
  event.wait();  // still signalled: a manual-reset event is not consumed by a wait
  event.reset();
  std::atomic<long> waiterId{0};
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    waiterId.store(currentThreadId());
    event.wait();
    woke.store(true);
  });
  // The waiter has blocked in its wait (or, with a wait that does not block, already woken).
  EXPECT_TRUE(eventually([&] { return woke.load() || (waiterId != 0 && asleep(waiterId)); }));
  EXPECT_FALSE(woke.load());
  event.set();
  // A waiter that never wakes ends the test here (a joinable thread left behind aborts it).
  ASSERT_TRUE(eventually([&] { return woke.load(); }));
  waiter.join();
}

std::string nameOf(const SelectedPort& port) {
  char name[SelectedPort::Capacity];
  port.get(name);
  return name;
}

TEST(SelectedPort, HoldsTheLastNameWhole) {
  SelectedPort port;
  EXPECT_EQ(nameOf(port), "COM1");
  const std::string longest(SelectedPort::Capacity - 1, 'x');
  const struct {
    std::string given;
    std::string kept;
  } cases[] = {
      {"COM3", "COM3"},   {"/dev/pts/7", "/dev/pts/7"}, {"", ""},
      {longest, longest}, {longest + "yz", longest},  // cut, still terminated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    port.set(c.given.c_str());
    EXPECT_EQ(nameOf(port), c.kept);
  }
  port.set(nullptr);
  EXPECT_EQ(nameOf(port), longest);
}

TEST(SelectedPort, ReaderNeverSeesAHalfWrittenName) {
  SelectedPort port;
  const std::string shortName = "COM2";
  const std::string longName = "/dev/serial/by-id/usb-repeater-controller-port0";
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 5000; ++i) port.set((i % 2 ? shortName : longName).c_str());
    done.store(true);
  });
  int reads = 0;
  while (!done.load() || reads == 0) {
    const std::string seen = nameOf(port);
    ASSERT_TRUE(seen == shortName || seen == longName || seen == "COM1") << seen;
    ++reads;
  }
  writer.join();
}

}  // namespace
