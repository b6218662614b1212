// The manual-reset event and the selected port name, the two things both threads touch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "worker/ManualResetEvent.h"
#include "worker/SelectedPort.h"

namespace {

TEST(ManualResetEvent, StaysSignalledUntilReset) {
  ManualResetEvent event;
  event.set();
  event.wait();
  event.wait();  // still signalled: a manual-reset event is not consumed by a wait
  event.reset();
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    event.wait();
    woke.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(woke.load());
  event.set();
  waiter.join();
  EXPECT_TRUE(woke.load());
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
