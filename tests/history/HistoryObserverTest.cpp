// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "history/HistoryObserver.h"

namespace {

struct RecordingSink : RecordSink {
  void keepRecord(const NewRecord& record) override { records.push_back(record); }
  std::vector<NewRecord> records;
};

const char CallSign[CallSignWidth + 1] = "DB0XYZ\0\0";

bool inCallSign(int32_t a) {
  return a >= CallSignOffset && a < CallSignOffset + CallSignWidth;
}

// The board: byte a holds a, the call sign DB0XYZ at 32.
JobOutcome outcomeOf(JobCode code, const char* port = "COM1",
                     const char* version = "VERSION 2.3.1") {
  JobOutcome outcome;
  outcome.code = code;
  std::strncpy(outcome.portName, port, sizeof outcome.portName - 1);
  std::strncpy(outcome.versionReply, version, sizeof outcome.versionReply - 1);
  for (int32_t a = 0; a < ImageSize; ++a) outcome.bytes[a] = static_cast<uint8_t>(a);
  std::memcpy(outcome.bytes + CallSignOffset, CallSign, CallSignWidth);
  return outcome;
}

JobOutcome received(const char* port = "COM1", const char* version = "VERSION 2.3.1") {
  return outcomeOf(JobCode::Receive, port, version);
}

// A send that wrote value at each of addresses, the call sign left as it is; all of them
// confirmed, or those before failedAt.
JobOutcome sent(JobCode code, std::vector<int32_t> addresses, uint8_t value, int32_t failedAt = -1,
                const char* port = "COM1") {
  JobOutcome outcome = outcomeOf(code, port);
  for (int32_t a : addresses) {
    if (a < 0 || a >= ImageSize) continue;
    if (!inCallSign(a)) outcome.bytes[a] = value;
    if (failedAt < 0 || a < failedAt) outcome.written[a] = 1;
  }
  if (failedAt >= 0) {
    outcome.failure = JobFailure::TransferFailed;
    outcome.failedAddress = failedAt;
  }
  outcome.completed = failedAt < 0;
  return outcome;
}

JobOutcome failedWith(JobCode code, JobFailure failure, const char* port = "COM1") {
  JobOutcome outcome = outcomeOf(code, port);
  outcome.failure = failure;
  return outcome;
}

std::vector<int32_t> knownAddresses(const BoardState& state) {
  std::vector<int32_t> known;
  for (int32_t a = 0; a < ImageSize; ++a) {
    if (state.known[a] != 0) known.push_back(a);
  }
  return known;
}

std::vector<int32_t> range(int32_t from, int32_t to) {
  std::vector<int32_t> out;
  for (int32_t a = from; a < to; ++a) out.push_back(a);
  return out;
}

TEST(HistoryObserverTest, ReceiveIsKeptWithItsBoardVersionAndPort) {
  RecordingSink sink;
  HistoryObserver observer(sink);
  observer.jobEnded(received("/dev/ttyUSB0", "VERSION 2.2.0"));
  ASSERT_EQ(sink.records.size(), 1u);
  const NewRecord& record = sink.records[0];
  EXPECT_EQ(record.kind, RecordKind::Received);
  EXPECT_EQ(record.callSign, "DB0XYZ");
  EXPECT_EQ(record.version, "VERSION 2.2.0");
  EXPECT_EQ(record.port, "/dev/ttyUSB0");
  EXPECT_TRUE(record.state.complete());
  EXPECT_EQ(record.state.bytes[5], 5);
  EXPECT_TRUE(record.written.empty());
}

TEST(HistoryObserverTest, OnlyTheNextReceiveIsTheOneBeforeASend) {
  RecordingSink sink;
  HistoryObserver observer(sink);
  observer.nextReceiveIsBeforeSend();
  observer.jobEnded(received());
  observer.jobEnded(received());
  // A failed read uses the mark up: the next one is an ordinary Receive again.
  observer.nextReceiveIsBeforeSend();
  observer.jobEnded(failedWith(JobCode::Receive, JobFailure::TransferFailed));
  observer.jobEnded(received());
  ASSERT_EQ(sink.records.size(), 3u);
  EXPECT_EQ(sink.records[0].kind, RecordKind::BeforeSend);
  EXPECT_EQ(sink.records[1].kind, RecordKind::Received);
  EXPECT_EQ(sink.records[2].kind, RecordKind::Received);
}

TEST(HistoryObserverTest, JobsThatReadOrWroteNothingLeaveNoRecord) {
  RecordingSink sink;
  HistoryObserver observer(sink);
  for (JobCode code : {JobCode::Receive, JobCode::SendAll, JobCode::SendChanged}) {
    for (JobFailure failure :
         {JobFailure::PortOpen, JobFailure::NoVersionReply, JobFailure::UnsupportedVersion}) {
      observer.jobEnded(failedWith(code, failure));
    }
  }
  observer.jobEnded(failedWith(JobCode::Receive, JobFailure::TransferFailed));
  observer.jobEnded(outcomeOf(JobCode::Reset));
  observer.jobEnded(outcomeOf(JobCode::PttOff));
  // A send that failed at its first byte, with nothing read before.
  observer.jobEnded(sent(JobCode::SendAll, range(0, ImageSize), 0xEE, 0));
  EXPECT_TRUE(sink.records.empty());
}

struct SendCase {
  const char* what;
  std::vector<JobOutcome> before;  // the jobs before the send
  JobOutcome send;
  std::vector<int32_t> known;        // what the after-send record knows
  std::vector<int32_t> written;      // the confirmed writes it lists
  std::vector<int32_t> newer;        // where it holds a written 0xEE (the written ones when empty)
  std::vector<int32_t> unconfirmed;  // writes sent whose OK never came
  const char* callSign;              // the folder it is filed under ("" for "unnamed")
  uint64_t basedOn;                  // the record it starts from: 1 is the first job's
};

// The cases of AfterASendTheBoardIsWhatWasKnownWithTheConfirmedWrites: what came before a send,
// the send, and the after-send record it must leave.
const std::vector<int32_t> everyAddress = range(0, ImageSize);

const SendCase sendCases[] = {
    {"Send (Update) after a Receive",
     {received()},
     sent(JobCode::SendChanged, {5, 6}, 0xEE),
     everyAddress,
     {5, 6},
     {},
     {},
     "DB0XYZ",
     1},
    {"Send (Update), nothing read",
     {},
     sent(JobCode::SendChanged, {5, 6}, 0xEE),
     {5, 6},
     {5, 6},
     {},
     {},
     "",
     0},
    {"Send (All), nothing read",
     {},
     sent(JobCode::SendAll, everyAddress, 0xEE),
     everyAddress,
     everyAddress,
     {},
     {},
     "DB0XYZ",
     0},
    {"Send (All) failed at 0x10, nothing read",
     {},
     sent(JobCode::SendAll, everyAddress, 0xEE, 0x10),
     range(0, 0x10),
     range(0, 0x10),
     {},
     {0x10},
     "",
     0},
    {"Send (All) failed at 0x10 after a Receive",
     {received()},
     sent(JobCode::SendAll, everyAddress, 0xEE, 0x10),
     everyAddress,
     range(0, 0x10),
     {},
     {0x10},
     "DB0XYZ",
     1},
    {"Send (Update) failed at 6 after a Receive",
     {received()},
     sent(JobCode::SendChanged, {5, 6, 7}, 0xEE, 6),
     everyAddress,
     {5},
     {},
     {6},
     "DB0XYZ",
     1},
    {"a Receive on another port",
     {received("COM2")},
     sent(JobCode::SendChanged, {5}, 0xEE),
     {5},
     {5},
     {},
     {},
     "",
     0},
    {"a Receive of another firmware: filed under the board read",
     {received("COM1", "VERSION 2.2.0")},
     sent(JobCode::SendChanged, {5}, 0xEE),
     {5},
     {5},
     {},
     {},
     "DB0XYZ",
     0},
    {"a Receive, then a port that did not open",
     {received(), failedWith(JobCode::Reset, JobFailure::PortOpen)},
     sent(JobCode::SendChanged, {5}, 0xEE),
     {5},
     {5},
     {},
     {},
     "",
     0},
    {"a Receive, then a command job",
     {received(), outcomeOf(JobCode::Reset)},
     sent(JobCode::SendChanged, {5}, 0xEE),
     everyAddress,
     {5},
     {},
     {},
     "DB0XYZ",
     1},
    {"two sends, nothing read",
     {sent(JobCode::SendChanged, {5}, 0xEE)},
     sent(JobCode::SendChanged, {9}, 0xEE),
     {5, 9},
     {9},
     {5, 9},
     {},
     "",
     1},
    {"a Receive, then two sends",
     {received(), sent(JobCode::SendChanged, {5}, 0xEE)},
     sent(JobCode::SendChanged, {9}, 0xEE),
     everyAddress,
     {9},
     {5, 9},
     {},
     "DB0XYZ",
     2},
    {"a lost OK stays uncertain through the next send",
     {received(), sent(JobCode::SendChanged, {5, 6}, 0xEE, 6)},
     sent(JobCode::SendChanged, {9}, 0xEE),
     everyAddress,
     {9},
     {5, 9},
     {6},
     "DB0XYZ",
     2},
    {"a lost OK made good by the next send",
     {received(), sent(JobCode::SendChanged, {5, 6}, 0xEE, 6)},
     sent(JobCode::SendChanged, {6}, 0xEE),
     everyAddress,
     {6},
     {5, 6},
     {},
     "DB0XYZ",
     2},
};

TEST(HistoryObserverTest, AfterASendTheBoardIsWhatWasKnownWithTheConfirmedWrites) {
  for (const SendCase& c : sendCases) {
    SCOPED_TRACE(c.what);
    RecordingSink sink;
    HistoryObserver observer(sink);
    for (const JobOutcome& job : c.before) observer.jobEnded(job);
    sink.records.clear();
    observer.jobEnded(c.send);
    ASSERT_EQ(sink.records.size(), 1u);
    const NewRecord& record = sink.records[0];
    EXPECT_EQ(record.kind, RecordKind::AfterSend);
    EXPECT_EQ(knownAddresses(record.state), c.known);
    EXPECT_EQ(record.written, c.written);
    EXPECT_EQ(record.callSign, c.callSign);
    EXPECT_EQ(record.basedOn, c.basedOn);
    std::vector<int32_t> unconfirmed;
    for (const UnconfirmedWrite& write : record.unconfirmed) {
      unconfirmed.push_back(write.address);
      EXPECT_EQ(write.value, 0xEE) << "the value meant for " << write.address;
    }
    EXPECT_EQ(unconfirmed, c.unconfirmed);
    // Written bytes hold what was written, the others what was read; an unconfirmed one the
    // value before.
    const std::vector<int32_t>& newer = c.newer.empty() ? c.written : c.newer;
    for (int32_t a : knownAddresses(record.state)) {
      const bool wrote = std::find(newer.begin(), newer.end(), a) != newer.end();
      const int32_t expected = inCallSign(a) ? CallSign[a - CallSignOffset] : wrote ? 0xEE : a;
      EXPECT_EQ(record.state.bytes[a], expected) << "address " << a;
    }
  }
}

TEST(HistoryObserverTest, CallSignOfARecordIsTheBoardsOrUnnamed) {
  RecordingSink sink;
  HistoryObserver observer(sink);
  JobOutcome send = sent(JobCode::SendChanged, {5}, 0xEE);
  std::memcpy(send.bytes + CallSignOffset, "DL0ABC\0\0\0", CallSignWidth);
  observer.jobEnded(send);
  ASSERT_EQ(sink.records.size(), 1u);
  // Nothing was read and the call sign not written: not the file's call sign.
  EXPECT_EQ(sink.records[0].callSign, "");
  // Once read, the board's own call sign counts, whatever the image says.
  observer.jobEnded(received());
  observer.jobEnded(send);
  ASSERT_EQ(sink.records.size(), 3u);
  EXPECT_EQ(sink.records[2].callSign, "DB0XYZ");
  // A call sign written whole and confirmed is the board's now.
  JobOutcome renamed = sent(JobCode::SendChanged, range(CallSignOffset, CallSignOffset + 9), 0);
  std::memcpy(renamed.bytes + CallSignOffset, "DL0ABC\0\0\0", CallSignWidth);
  observer.jobEnded(renamed);
  ASSERT_EQ(sink.records.size(), 4u);
  EXPECT_EQ(sink.records[3].callSign, "DL0ABC");
}

// A job that ends before its transfer: a port that does not open, no version reply, a refused
// version. The board there may be another one now, so the next send claims nothing of the old.
TEST(HistoryObserverTest, AJobThatEndsBeforeItsTransferForgetsTheBoard) {
  const JobFailure failures[] = {JobFailure::PortOpen, JobFailure::NoVersionReply,
                                 JobFailure::UnsupportedVersion};
  const JobCode codes[] = {JobCode::Receive, JobCode::SendAll, JobCode::SendChanged,
                           JobCode::Reset,   JobCode::PttOff,  JobCode::TestCw};
  for (JobFailure failure : failures) {
    for (JobCode code : codes) {
      SCOPED_TRACE(std::to_string(static_cast<int>(failure)) + " in job " +
                   std::to_string(static_cast<int>(code)));
      RecordingSink sink;
      HistoryObserver observer(sink);
      observer.jobEnded(received());
      observer.jobEnded(failedWith(code, failure));
      // On another port the board stays known.
      observer.jobEnded(received("COM2"));
      observer.jobEnded(sent(JobCode::SendChanged, {5}, 0xEE));
      observer.jobEnded(sent(JobCode::SendChanged, {5}, 0xEE, -1, "COM2"));
      ASSERT_EQ(sink.records.size(), 4u);
      const NewRecord& after = sink.records[2];
      EXPECT_EQ(knownAddresses(after.state), std::vector<int32_t>{5});
      EXPECT_EQ(after.callSign, "");
      EXPECT_EQ(after.basedOn, 0u);
      EXPECT_TRUE(after.unconfirmed.empty());
      EXPECT_TRUE(sink.records[3].state.complete());
      EXPECT_EQ(sink.records[3].basedOn, sink.records[1].id);
    }
  }
}

}  // namespace
