// SPDX-License-Identifier: GPL-3.0-or-later
// "-" in place of a file: standard output for receive, standard input for show and diff.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/CliProcess.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

namespace fs = std::filesystem;

class StandardStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvane-dash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    ASSERT_TRUE(hill.start());
  }
  void TearDown() override { fs::remove_all(folder); }

  ControllerEmulator hill;
  std::string folder;
};

TEST_F(StandardStreamsTest, ADashIsStandardOutputForReceiveAndStandardInputForShowAndDiff) {
  const std::string here = fs::current_path().string();
  fs::current_path(folder);
  const CliRun received = runCli({"receive", "--port", hill.devicePath(), "-o", "-"});
  fs::current_path(here);
  EXPECT_EQ(received.exitCode, 0);
  EXPECT_EQ(received.out, fileText(fixture("site-a.eep")));  // byte for byte, CR LF
  EXPECT_EQ(received.err, "");
  EXPECT_FALSE(fs::exists(folder + "/-"));

  const CliRun shown = runCli({"show", "-"}, StandardError::Pipe, fixture("site-b.eep"));
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.out, runCli({"show", fixture("site-b.eep")}).out);
  const CliRun diff =
      runCli({"diff", fixture("site-a.eep"), "-"}, StandardError::Pipe, fixture("site-b.eep"));
  EXPECT_EQ(diff.exitCode, 1);
  EXPECT_EQ(diff.out, runCli({"diff", fixture("site-a.eep"), fixture("site-b.eep")}).out);
  EXPECT_NE(diff.out, "");

  // A text without records is no configuration, from a pipe as from a file.
  const std::string table = folder + "/table.txt";
  std::ofstream(table) << "no records here\n";
  const CliRun refused = runCli({"show", "-"}, StandardError::Pipe, table);
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_EQ(refused.err, "Error on open of file: standard input\n");
}

}  // namespace
