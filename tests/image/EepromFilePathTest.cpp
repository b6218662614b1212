// SPDX-License-Identifier: GPL-3.0-or-later
// What a file name may point to: Open reads only regular files and never waits on a FIFO or a
// device; Save as writes through symbolic links to the file they name and never replaces or
// writes through a FIFO, a device or a folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ImageFileFixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Should a reader block in open(2) on the FIFO, a writer comes after a while and lets it go, so
// that the test fails instead of hanging; rescued() tells that it had to.
class FifoRescuer {
 public:
  explicit FifoRescuer(std::string fifo)
      : worker([this, fifo = std::move(fifo)] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!done.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          if (done.load()) return;
          const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
          hadToRescue.store(true);
        }) {}
  ~FifoRescuer() { stop(); }

  // Ends the wait; true when a writer had to come first.
  bool rescued() {
    stop();
    return hadToRescue.load();
  }

 private:
  void stop() {
    done.store(true);
    if (worker.joinable()) worker.join();
  }

  std::atomic<bool> done{false};
  std::atomic<bool> hadToRescue{false};
  std::thread worker;
};

class EepromFilePathTest : public ImageFileTest {
 protected:
  void SetUp() override {
    ImageFileTest::SetUp();
    ASSERT_EQ(::mkfifo(path("pipe.eep").c_str(), 0600), 0);
    // A device: through a link, so that no fault of the save could ever touch /dev itself.
    fs::create_symlink("/dev/null", path("device.eep"));
    fs::create_directory(path("folder.eep"));
  }
};

TEST_F(EepromFilePathTest, OpenRefusesWhatIsNoRegularFileAtOnce) {
  for (const char* name : {"pipe.eep", "device.eep", "folder.eep"}) {
    SCOPED_TRACE(name);
    EepromImage image;
    fillImage(image, 3, 5);
    FifoRescuer rescuer(path("pipe.eep"));
    CaptureStderr();
    EXPECT_FALSE(image.loadFile(path(name).c_str()));
    EXPECT_EQ(GetCapturedStderr(), "Error on open of file\n");
    EXPECT_FALSE(rescuer.rescued()) << "waited for a writer";
    for (int32_t i = 0; i < ImageSize; ++i) {
      EXPECT_EQ(image.bytes[i], static_cast<uint8_t>(3 + 5 * i));
      EXPECT_EQ(image.changed[i], 0);
    }
  }
}

TEST_F(EepromFilePathTest, SaveRefusesWhatIsNoRegularFileAndLeavesItAsItWas) {
  for (const char* name : {"pipe.eep", "device.eep", "folder.eep"}) {
    SCOPED_TRACE(name);
    EepromImage image;
    FifoRescuer rescuer(path("pipe.eep"));
    CaptureStderr();
    EXPECT_FALSE(image.saveFile(path(name).c_str()));
    EXPECT_EQ(GetCapturedStderr(), "Error on open of file\n");
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path("pipe.eep"))));
  EXPECT_EQ(fs::read_symlink(path("device.eep")), "/dev/null");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(path("folder.eep"))));
  EXPECT_EQ(entries(), (std::vector<std::string>{"device.eep", "folder.eep", "pipe.eep"}));
}

// The link stays a link and the file it names gets the new configuration; the temporary goes
// beside that file, so the rename stays within its folder.
TEST_F(EepromFilePathTest, SaveThroughSymbolicLinksWritesTheFileTheyName) {
  fs::create_directory(path("real"));
  const struct {
    const char* name;
    const char* link;
    fs::path linkTarget;  // relative to the link's folder, or absolute
    fs::path file;        // what finally gets the text
    bool existed;
  } cases[] = {
      {"relative link", "rel.eep", "real/a.eep", "real/a.eep", true},
      {"absolute link", "abs.eep", path("real/b.eep"), "real/b.eep", true},
      {"link to a link", "chain.eep", "rel.eep", "real/a.eep", true},
      {"link to a file not made yet", "new.eep", "real/c.eep", "real/c.eep", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.existed && !fs::exists(path(c.file.string()))) writeText(path(c.file.string()), "old");
    fs::create_symlink(c.linkTarget, path(c.link));
    EepromImage image;
    fillImage(image, 0, 1);
    ASSERT_TRUE(image.saveFile(path(c.link).c_str()));
    EXPECT_TRUE(fs::is_symlink(path(c.link)));
    EXPECT_EQ(fs::read_symlink(path(c.link)), c.linkTarget);
    EXPECT_EQ(readText(path(c.file.string())), CountingImageFile);
  }
  std::vector<std::string> real;
  for (const auto& entry : fs::directory_iterator(path("real"))) {
    real.push_back(entry.path().filename().string());
  }
  std::sort(real.begin(), real.end());
  EXPECT_EQ(real, (std::vector<std::string>{"a.eep", "b.eep", "c.eep"}));
}

TEST_F(EepromFilePathTest, OpenThroughASymbolicLinkReadsTheFileItNames) {
  writeText(path("real.eep"), CountingImageFile);
  fs::create_symlink("real.eep", path("link.eep"));
  EepromImage image;
  ASSERT_TRUE(image.loadFile(path("link.eep").c_str()));
  for (int32_t i = 0; i < ImageSize; ++i) EXPECT_EQ(image.bytes[i], i);
}

}  // namespace
