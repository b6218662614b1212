// Saving where POSIX has more to keep or to break than Windows: permission bits, and a write that
// fails half-way under a file size limit (setrlimit).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageFileFixture.h"

namespace {

TEST_F(ImageFileTest, SaveKeepsThePermissionsOfTheFileItReplaces) {
  namespace fs = std::filesystem;
  writeText(path("out.eep"), std::string(5000, 'x'));
  const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(path("out.eep"), ownerOnly);
  EepromImage image;
  fillImage(image, 0, 1);
  ASSERT_TRUE(image.saveFile(path("out.eep").c_str()));
  EXPECT_EQ(readText(path("out.eep")), CountingImageFile);
  EXPECT_EQ(fs::status(path("out.eep")).permissions(), ownerOnly);
}

// Runs in a child process whose files may not grow beyond 100 bytes, so the write itself fails.
// Exits 0 when saveFile reported the failure.
[[noreturn]] void exitWithSaveResultUnderSizeLimit(const std::string& target) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{100, 100};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  EepromImage image;
  fillImage(image, 0xEE, 0);
  std::exit(image.saveFile(target.c_str()) ? 1 : 0);
}

TEST_F(ImageFileTest, SaveThatFailsWhileWritingKeepsTheOldFile) {
  const std::string old = CountingImageFile;
  writeText(path("out.eep"), old);
  const std::string target = path("out.eep");
  EXPECT_EXIT(exitWithSaveResultUnderSizeLimit(target), ::testing::ExitedWithCode(0),
              "^Error on write of file\n$");
  EXPECT_EQ(readText(target), old);
  EXPECT_EQ(entries(), std::vector<std::string>{"out.eep"});
}

}  // namespace
