// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "link/LineChannel.h"
#include "port/LocalTransport.h"
#include "port/SerialPortPosix.h"
#include "tests/port/PtyController.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

class LineChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ready());
    CaptureStdout();
    ASSERT_EQ(channel.open(pty.path.c_str()), 0);
    GetCapturedStdout();
  }
  PtyController pty;
  LineChannel channel;
};

struct FramingCase {
  const char* name;
  std::string input;  // what the controller sends, then it stays silent
  int32_t capacity;
  int32_t result;
  std::string line;      // buffer contents up to the NUL (may hold 0 bytes)
  std::string leftOver;  // what a later read still finds
};

void PrintTo(const FramingCase& c, std::ostream* os) {
  *os << c.name;
}

class LineFramingTest : public LineChannelTest, public testing::WithParamInterface<FramingCase> {};

TEST_P(LineFramingTest, LineEndsAtTheFirstTerminatorWithinTheBuffer) {
  const FramingCase& c = GetParam();
  // Silence is part of most cases; a short time-out keeps them quick.
  channel.local().backend().readTimeoutMs = 60;
  pty.sendAndSettle(c.input);
  constexpr int32_t Guard = 8;
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(channel.receiveLine(buffer, c.capacity), c.result);
  EXPECT_EQ(std::string(buffer, c.line.size()), c.line);
  EXPECT_EQ(buffer[c.line.size()], '\0');
  for (int32_t i = c.capacity; i < c.capacity + Guard; ++i) {
    EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;
  }
  EXPECT_EQ(channel.hasTimedOut(), c.result == 1);

  std::string rest;
  for (uint8_t byte = channel.readByte(); !channel.hasTimedOut(); byte = channel.readByte()) {
    rest += static_cast<char>(byte);
  }
  EXPECT_EQ(rest, c.leftOver);
}

const FramingCase FramingCases[] = {
    {"CrLf", "OK\r\n", 12, 0, "OK", ""},
    {"LfAlone", "OK\n", 12, 0, "OK", ""},
    {"CrAlone", "OK\r", 12, 0, "OK", ""},
    {"OnlyLf", "\n", 12, 0, "", ""},
    {"OnlyCr", "\r", 12, 0, "", ""},
    {"OnlyCrLf", "\r\n", 12, 0, "", ""},
    {"LfFirstEndsBeforeCr", "OK\n\rNEXT", 12, 0, "OK", "\rNEXT"},
    {"NothingReadBehindLf", "OK\nREST\r\n", 12, 0, "OK", "REST\r\n"},
    {"StrayByteBehindCrDropped", "OK\rXNEXT", 12, 0, "OK", "NEXT"},
    {"OnlyOneLfTakenBehindCr", "OK\r\n\n", 12, 0, "OK", "\n"},
    {"ZeroByteDoesNotEndTheLine", std::string("A\0B\r\n", 5), 12, 0, std::string("A\0B", 3), ""},
    {"Silence", "", 12, 1, "", ""},
    {"TimeOutInsideALine", "OK", 12, 1, "", ""},
    {"ExactFit", "123456789\r\n", 10, 0, "123456789", ""},
    {"OverlongCutAndRestDropped", "0123456789ABCDEFGHIJ\r\nOK\r\n", 10, 0, "012345678", "OK\r\n"},
    {"OverlongEndingInLf", "0123456789ABCDEF\nOK", 10, 0, "012345678", "OK"},
    {"OverlongThenTimeOut", "0123456789ABCDEF", 10, 1, "", ""},
    {"CapacityOneHoldsOnlyTheNul", "OK\r\n", 1, 0, "", ""},
    // A line must end within LineByteLimit bytes; the byte that passes the bound fails it.
    {"EndsAtTheLastByteOfTheBound", std::string(99, 'A') + "\r\nOK", 10, 0, "AAAAAAAAA", "OK"},
    {"NoEndWithinTheBound", std::string(100, 'A') + "\r\nOK", 10, 1, "", "\r\nOK"},
    {"NoEndAtAll", std::string(150, 'A'), 20, 1, "", std::string(50, 'A')},
};

INSTANTIATE_TEST_SUITE_P(Replies, LineFramingTest, testing::ValuesIn(FramingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineChannelTest, ReceiveLineOfASilentControllerTakesTheReadTimeout) {
  char buffer[12] = "stale";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(channel.receiveLine(buffer, sizeof buffer), 1);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_STREQ(buffer, "");
  EXPECT_TRUE(channel.hasTimedOut());
  EXPECT_GE(waited, std::chrono::milliseconds(490));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(LineChannelTest, SendLineWritesTheTextAndCrLfOnly) {
  const char* const texts[] = {"PTTAUTO", "?05", "", "!10=AB"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    CaptureStdout();
    channel.sendLine(text);
    EXPECT_EQ(GetCapturedStdout(), "Message sent\n");
    EXPECT_EQ(pty.receive(), std::string(text) + "\r\n");
  }
}

TEST_F(LineChannelTest, SendLineCutsATextTooLongForItsBuffer) {
  const std::string longest(98, 'L');
  channel.sendLine((longest + "TOO LONG").c_str());
  EXPECT_EQ(pty.receive(), longest + "\r\n");
}

TEST_F(LineChannelTest, SendLineFirstDropsWhatIsWaiting) {
  pty.sendAndSettle("\nnoise from before\r\nERROR\r\n");
  channel.sendLine("RB");
  EXPECT_EQ(pty.pendingInput(), 0);
  EXPECT_EQ(pty.receive(), "RB\r\n");
  pty.send("OK\r\n");
  char buffer[12];
  EXPECT_EQ(channel.receiveLine(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "OK");
}

TEST_F(LineChannelTest, TheLfBehindACrAtWireSpeedIsTakenWithItsLine) {
  // Bytes one by one at 4800 baud: an LF left behind comes after the next command's flush and
  // would be read as the next reply, every reply after it as the answer to the command before.
  const std::string replies[] = {"OK\r\n", "ERROR\r\n", "OK 2\r\n", "OK 3\r\n"};
  ScriptedController controller(pty, {replies[0], replies[1], replies[2], replies[3]},
                                /*paced=*/true);
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    channel.sendLine("CW");
    char buffer[12];
    EXPECT_EQ(channel.receiveLine(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer) + "\r\n", reply);
  }
  EXPECT_EQ(controller.finish().size(), 4u);
  // The LF must be taken when it came within the wait, with room for the pty's own delivery; one
  // that this machine held back longer is left, and the next line skips it.
  if (pty.lastByteGap < std::chrono::milliseconds(LineFeedWaitMs) / 2) {
    EXPECT_EQ(pty.pendingInput(), 0);
  }
}

// A USB adapter passes received bytes on when its latency timer runs out (16 ms by default): the
// CR of a reply may leave at one expiry and its LF at the next, after the program has already
// sent its next command. That LF must not be read as the next reply.
TEST_F(LineChannelTest, TheLfThatAnAdapterPassesOnOneTimerLaterIsTakenWithItsLine) {
  channel.sendLine("RB");
  EXPECT_EQ(pty.receiveLine(), "RB\r\n");
  pty.send("OK\r");
  std::thread adapter([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    pty.send("\n");
  });
  char buffer[12];
  EXPECT_EQ(channel.receiveLine(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "OK");
  channel.sendLine("CW");
  EXPECT_EQ(pty.receiveLine(), "CW\r\n");
  adapter.join();
  pty.send("ERROR\r\n");
  EXPECT_EQ(channel.receiveLine(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "ERROR");
}

// An LF held back past its wait (a loaded machine, a USB adapter's latency timer) comes after the
// next command's flush, in front of the next reply.
TEST_F(LineChannelTest, AnLfLateBehindItsCrIsNotTakenForTheNextReply) {
  struct Case {
    const char* name;
    const char* first;  // the reply that ends the line before
    const char* next;   // what comes after the next command went out
    int32_t result;
    const char* line;
  };
  const Case cases[] = {
      {"late LF, then the reply", "OK\r", "\nERROR\r\n", 0, "ERROR"},
      {"late LF, then silence", "OK\r", "\n", 1, ""},
      {"only the one LF is skipped", "OK\r", "\n\nOK\r\n", 0, ""},
      {"no CR before: an LF is an empty line", "OK\n", "\nERROR\r\n", 0, ""},
      {"LF in time: the next LF is an empty line", "OK\r\n", "\nERROR\r\n", 0, ""},
  };
  channel.local().backend().readTimeoutMs = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pty.sendAndSettle(c.first);
    char buffer[12];
    ASSERT_EQ(channel.receiveLine(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "OK");
    CaptureStdout();
    channel.sendLine("RB");
    GetCapturedStdout();
    EXPECT_EQ(pty.receive(), "RB\r\n");
    pty.sendAndSettle(c.next);
    EXPECT_EQ(channel.receiveLine(buffer, sizeof buffer), c.result);
    EXPECT_STREQ(buffer, c.line);
    channel.flushInput();
  }
}

// A device that never sends a line end: the line fails at its bound (bytes when they come fast,
// time when they trickle), and once it is quiet the next exchange works as before.
TEST_F(LineChannelTest, ALineThatNeverEndsFailsAtItsBoundAndTheNextExchangeWorks) {
  struct Case {
    const char* name;
    const char* text;
    std::chrono::milliseconds every;
  };
  const Case cases[] = {
      {"four bytes every 5 ms, the byte bound", "AAAA", std::chrono::milliseconds(5)},
      {"a byte every 100 ms, the time bound", "A", std::chrono::milliseconds(100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Babbler babbler(pty, c.text, c.every);
      char buffer[20] = "stale";
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(channel.receiveLine(buffer, sizeof buffer), 1);
      // Far above the bounds, far below "never".
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
      EXPECT_STREQ(buffer, "");
      EXPECT_TRUE(channel.hasTimedOut());
      // The flush before a command ends too, although the input never pauses.
      CaptureStdout();
      channel.sendLine("VERSION");
      EXPECT_EQ(GetCapturedStdout(), "Message sent\n");
    }
    pty.receive();
    channel.sendLine("RB");
    EXPECT_EQ(pty.receive(), "RB\r\n");
    pty.send("OK\r\n");
    char buffer[12];
    EXPECT_EQ(channel.receiveLine(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "OK");
  }
}

}  // namespace
