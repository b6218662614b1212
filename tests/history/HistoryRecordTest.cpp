// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "history/HistoryRecord.h"

namespace {

TEST(HistoryRecordTest, BoardFolderNameCannotLeaveTheHistoryFolder) {
  const struct {
    std::string callSign;
    const char* folder;
  } cases[] = {
      {"DB0XYZ", "DB0XYZ"},       {"", "unnamed"},        {"db0-x_1", "db0-x_1"},
      {"DB0XYZ/P", "DB0XYZ%2FP"}, {"..", "%2E%2E"},       {"../../etc", "%2E%2E%2F%2E%2E%2Fetc"},
      {"A\\B", "A%5CB"},          {"C:", "C%3A"},         {"a b", "a%20b"},
      {"100%", "100%25"},         {"\x01\xff", "%01%FF"}, {"NUL", "NU%4C"},
      {"com1", "com%31"},         {"Lpt9", "Lpt%39"},     {"COM10", "COM10"},
      {"CONX", "CONX"},
  };
  for (const auto& c : cases) EXPECT_EQ(boardFolderName(c.callSign), c.folder) << c.callSign;
}

TEST(HistoryRecordTest, CallSignEndsAtItsFirstZeroOrAtNineBytes) {
  uint8_t bytes[ImageSize] = {};
  std::string text = "DB0XYZ";
  for (size_t i = 0; i < text.size(); ++i) bytes[CallSignOffset + i] = text[i];
  bytes[CallSignOffset + 7] = 'Q';  // after the 0: not part of it
  EXPECT_EQ(callSignOf(bytes), "DB0XYZ");
  for (int32_t i = 0; i < CallSignWidth; ++i) bytes[CallSignOffset + i] = 'A' + i;
  bytes[CallSignOffset + CallSignWidth] = 'Z';  // the byte after the field
  EXPECT_EQ(callSignOf(bytes), "ABCDEFGHI");
}

TEST(HistoryRecordTest, TimeStampsAreUtcSecondsBothWays) {
  using namespace std::chrono;
  const HistoryClock::time_point time = sys_days{2026y / December / 24} + 16h + 50min + 3s + 900ms;
  EXPECT_EQ(timeStamp(time), "20261224T165003Z");
  HistoryClock::time_point parsed;
  ASSERT_TRUE(parseTimeStamp("20261224T165003Z", parsed));
  EXPECT_EQ(parsed, floor<seconds>(time));
  for (const char* bad : {"20261324T165003Z", "20261224T245003Z", "20261224 165003Z",
                          "2026122T165003Z", "20260230T000000Z", "2026122xT165003Z",
                          // beyond what the clock's nanoseconds hold
                          "00130101T000000Z", "99991231T235959Z"}) {
    EXPECT_FALSE(parseTimeStamp(bad, parsed)) << bad;
  }
}

TEST(HistoryRecordTest, FileNamesCarryTimeKindAndCounter) {
  const struct {
    const char* file;
    RecordKind kind;
    int32_t counter;
  } names[] = {
      {"20261224T165003Z-received.eep", RecordKind::Received, 1},
      {"20261224T165003Z-before-send.eep", RecordKind::BeforeSend, 1},
      {"20261224T165003Z-after-send-12.eep", RecordKind::AfterSend, 12},
  };
  for (const auto& n : names) {
    RecordName name;
    ASSERT_TRUE(parseRecordFileName(n.file, name)) << n.file;
    EXPECT_EQ(name.stamp, "20261224T165003Z");
    EXPECT_EQ(name.kind, n.kind);
    EXPECT_EQ(name.counter, n.counter);
    EXPECT_EQ(recordFileName(name), n.file);
  }
  RecordName name;
  for (const char* bad : {"20261224T165003Z-sent.eep", "20261224T165003Z-received.info",
                          "backup.eep", "20261224T165003Z-received.eep.~tmp0",
                          "20261224T165003Z-received-x.eep", "20261224T165003Z-.eep"}) {
    EXPECT_FALSE(parseRecordFileName(bad, name)) << bad;
  }
  // Within one second the counter orders, whatever the kind's name.
  RecordName first{"20261224T165003Z", RecordKind::BeforeSend, 1};
  RecordName second{"20261224T165003Z", RecordKind::AfterSend, 2};
  EXPECT_TRUE(recordNameBefore(first, second));
  EXPECT_FALSE(recordNameBefore(second, first));
}

TEST(HistoryRecordTest, SideFileKeepsEveryFieldAndStaysOneLinePerField) {
  RecordInfo info;
  info.kind = RecordKind::AfterSend;
  info.stamp = "20261224T165003Z";
  info.version = "VERSION 2.3.1";
  info.port = "/dev/x\nkind: received";  // a port name cannot add a line
  info.written = {5, 0x20};
  info.seen = {"20261224T170000Z received COM1"};
  const std::string text = formatRecordInfo(info);
  EXPECT_EQ(text,
            "kind: after-send\ntime: 20261224T165003Z\nversion: VERSION 2.3.1\n"
            "port: /dev/x?kind: received\nwritten: 05 20\n"
            "seen: 20261224T170000Z received COM1\n");
  const RecordInfo back = parseRecordInfo(text);
  EXPECT_EQ(back.kind, RecordKind::AfterSend);
  EXPECT_EQ(back.version, "VERSION 2.3.1");
  EXPECT_EQ(back.port, "/dev/x?kind: received");
  EXPECT_EQ(back.written, (std::vector<int32_t>{5, 0x20}));
  EXPECT_EQ(back.seen, info.seen);
  // Addresses outside the block are dropped.
  EXPECT_EQ(parseRecordInfo("written: 05 34 FF zz 33\n").written, (std::vector<int32_t>{5, 0x33}));
}

}  // namespace
