// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "history/BoardHistory.h"
#include "tests/support/TempDir.h"

// Windows refuses a file name with a control character in it.
#ifdef _WIN32
constexpr bool NamesHoldControlBytes = false;
#else
constexpr bool NamesHoldControlBytes = true;
#endif

namespace {

namespace fs = std::filesystem;

JobOutcome receivedBoard(uint8_t byte0) {
  JobOutcome outcome;
  outcome.code = JobCode::Receive;
  std::strcpy(outcome.portName, "COM1");
  std::strcpy(outcome.versionReply, "VERSION 2.3.1");
  outcome.bytes[0] = byte0;
  return outcome;
}

struct Lines {
  void add(const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

class HistoryWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("quorvane-history-writer-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  HistoryLocation at(const fs::path& folder) {
    HistoryLocation location;
    location.folder = folder.string();
    return location;
  }
  fs::path dir;
  Lines reported;
  HistoryWriter::Report report = [this](const std::string& line) { reported.add(line); };
};

TEST_F(HistoryWriterTest, RecordsGivenAreWrittenByFlushAndByTheEnd) {
  {
    BoardHistory history(at(dir / "h"), report);
    ASSERT_TRUE(history.enabled());
    history.observer()->jobEnded(receivedBoard(1));
    history.flush();
    EXPECT_EQ(HistoryStore(history.folder()).records().size(), 1u);
    history.observer()->jobEnded(receivedBoard(2));
    history.observer()->jobEnded(receivedBoard(3));
  }  // the end writes what is left
  const std::vector<StoredRecord> records = HistoryStore((dir / "h").string()).records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].state.bytes[0], 3);
  EXPECT_EQ(records[0].board, "unnamed");
  EXPECT_TRUE(reported.lines.empty());
}

TEST_F(HistoryWriterTest, HistoryThatCannotBeWrittenIsOneLineEach) {
  std::ofstream(dir / "file") << "x";
  HistoryLocation nowhere;
  nowhere.error = "neither XDG_DATA_HOME nor HOME is set";
  {
    BoardHistory blocked(at(dir / "file" / "h"), report);
    blocked.observer()->jobEnded(receivedBoard(1));
    BoardHistory homeless(nowhere, report);
    homeless.observer()->jobEnded(receivedBoard(1));
  }
  std::sort(reported.lines.begin(), reported.lines.end());
  EXPECT_EQ(reported.lines,
            (std::vector<std::string>{
                "Board history not kept: " + (dir / "file").string() + ": not a folder",
                "Board history not kept: neither XDG_DATA_HOME nor HOME is set"}));
}

TEST_F(HistoryWriterTest, WindowsReportIsOneLineOnStandardError) {
  std::ofstream(dir / "file") << "x";
  ::testing::internal::CaptureStderr();
  {
    BoardHistory history(at(dir / "file"));  // the default report
    history.observer()->jobEnded(receivedBoard(1));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Board history not kept: " + (dir / "file").string() + ": not a folder\n");
}

// A folder's name stands escaped: its line end forges no second line, its escape clears nothing.
TEST_F(HistoryWriterTest, WindowsReportShowsTheNameEscaped) {
  if (!NamesHoldControlBytes) GTEST_SKIP() << "no file name here holds a line end or an escape";
  const fs::path file = dir / "file\nall is well\x1B[2J\xE2\x80\xAE";
  std::ofstream(file) << "x";
  ::testing::internal::CaptureStderr();
  {
    BoardHistory history(at(file));
    history.observer()->jobEnded(receivedBoard(1));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Board history not kept: " + dir.string() +
                "/file\\x0Aall is well\\x1B[2J\\xE2\\x80\\xAE: not a folder\n");
}

TEST_F(HistoryWriterTest, HistoryTurnedOffHasNoObserver) {
  HistoryLocation off;
  off.enabled = false;
  BoardHistory history(off, report);
  EXPECT_FALSE(history.enabled());
  EXPECT_EQ(history.observer(), nullptr);
  history.flush();
}

}  // namespace
