// SPDX-License-Identifier: GPL-3.0-or-later
// Saving where POSIX has more to keep or to break than Windows: permission bits, and a write that
// fails half-way under a file size limit (setrlimit).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageFileFixture.h"
#include "image/EepromFileBackend.h"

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

// Watches the save's flushes: what each one flushed and what the target held at that moment.
// The flush numbered failAt (from 1) fails with failErrno instead.
class SaveFlushTest : public ImageFileTest {
 protected:
  struct Flush {
    bool folder;
    ino_t inode;
    std::string targetText;
  };

  void SetUp() override {
    ImageFileTest::SetUp();
    target = path("out.eep");
    writeText(target, "old file\r\n");
    watching = this;
    saveFsync = &SaveFlushTest::watch;
  }
  void TearDown() override {
    saveFsync = ::fsync;
    watching = nullptr;
    ImageFileTest::TearDown();
  }

  static ino_t inodeOf(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 ? info.st_ino : 0;
  }

  std::string target;
  std::vector<Flush> flushes;
  size_t failAt = 0;
  int failErrno = 0;

 private:
  static int watch(int fd) {
    SaveFlushTest& test = *watching;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    test.flushes.push_back({S_ISDIR(info.st_mode), info.st_ino, readText(test.target)});
    if (test.flushes.size() == test.failAt) {
      errno = test.failErrno;
      return -1;
    }
    return ::fsync(fd);
  }
  static inline SaveFlushTest* watching = nullptr;
};

// The new file is flushed while the target still holds the old one; the folder once the new
// file has taken the target's name.
TEST_F(SaveFlushTest, FlushesTheFileThenRenamesThenFlushesItsFolder) {
  EepromImage image;
  fillImage(image, 0, 1);
  ASSERT_TRUE(image.saveFile(target.c_str()));
  ASSERT_EQ(flushes.size(), 2u);
  EXPECT_FALSE(flushes[0].folder);
  EXPECT_EQ(flushes[0].inode, inodeOf(target));
  EXPECT_EQ(flushes[0].targetText, "old file\r\n");
  EXPECT_TRUE(flushes[1].folder);
  EXPECT_EQ(flushes[1].inode, inodeOf(dir.string()));
  EXPECT_EQ(flushes[1].targetText, CountingImageFile);
  EXPECT_EQ(entries(), std::vector<std::string>{"out.eep"});
}

// A flush that fails is a failed save. Before the rename the target keeps its old text; after it
// the new file is in place but may not survive a power cut. A folder that cannot be flushed on
// its file system (EINVAL) is no failure: the file itself is on disk.
TEST_F(SaveFlushTest, AFailedFlushIsAFailedSave) {
  const struct {
    size_t failAt;
    int failErrno;
    bool saved;
    const char* message;
    size_t flushCount;
    std::string targetText;
  } cases[] = {
      {1, EIO, false, "Error on write of file\n", 1, "old file\r\n"},
      {1, ENOSPC, false, "Error on write of file\n", 1, "old file\r\n"},
      {2, EIO, false, "Error on write of file\n", 2, CountingImageFile},
      {2, EINVAL, true, "", 2, CountingImageFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flush " << c.failAt << " errno " << c.failErrno);
    writeText(target, "old file\r\n");
    flushes.clear();
    failAt = c.failAt;
    failErrno = c.failErrno;
    EepromImage image;
    fillImage(image, 0, 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(image.saveFile(target.c_str()), c.saved);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(flushes.size(), c.flushCount);
    EXPECT_EQ(readText(target), c.targetText);
    EXPECT_EQ(entries(), std::vector<std::string>{"out.eep"});
  }
}

}  // namespace
