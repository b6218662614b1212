// SPDX-License-Identifier: GPL-3.0-or-later
// The EEPROM file's operations on POSIX: open(2) without blocking and fstat(2) for the reader,
// a temporary, fsync(2) and rename(2) for the safe save.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "image/EepromFileBackend.h"

namespace {

// Links followed from the name to the file, as many as the system itself follows.
constexpr int MaxLinkHops = 40;

enum class TargetKind { Absent, RegularFile, Other };

// Follows symbolic links from path to the file they name; a link replaced by a regular file
// would leave the user's real file with its old contents.
TargetKind resolveTarget(const char* path, std::string& target, struct stat& info) {
  target = path;
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    if (::lstat(target.c_str(), &info) != 0) {
      return errno == ENOENT ? TargetKind::Absent : TargetKind::Other;
    }
    if (!S_ISLNK(info.st_mode)) {
      return S_ISREG(info.st_mode) ? TargetKind::RegularFile : TargetKind::Other;
    }
    char link[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
    if (length < 0 || static_cast<size_t>(length) >= sizeof link) return TargetKind::Other;
    const std::filesystem::path next(std::string(link, static_cast<size_t>(length)));
    target = next.is_absolute() ? next.string()
                                : (std::filesystem::path(target).parent_path() / next).string();
  }
  return TargetKind::Other;  // a loop of links
}

// A new file beside target that did not exist before; -1 when none can be made.
int createTemporary(const std::string& target, std::string& tempPath) {
  for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
    tempPath = target + ".~tmp" + std::to_string(attempt);
    // O_EXCL: never take over, or write through, what someone else left under that name.
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<size_t>(count);
  }
  return true;
}

// The new name must survive a power cut too, so the folder that holds it goes to disk as well.
// A folder that cannot be opened for reading, or a file system that cannot sync one, is taken
// as done: the file itself is on disk already.
bool syncFolderOf(const std::string& target) {
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool synced = saveFsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return synced;
}

}  // namespace

int (*saveFsync)(int fd) = ::fsync;

bool readDiskFile(const char* path, size_t limit, std::string& text) {
  // Non-blocking: a FIFO would wait in open(2) until a writer comes, a terminal for carrier.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  size_t got = 0;
  if (ok) text.resize(limit + 1);
  while (ok && got < text.size()) {
    const ssize_t count = ::read(fd, text.data() + got, text.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) ok = false;
    if (count <= 0) break;
    got += static_cast<size_t>(count);
  }
  ::close(fd);
  text.resize(ok ? got : 0);
  return ok;
}

SaveOutcome replaceFileSafely(const char* path, const std::string& text) {
  std::string target;
  struct stat targetInfo {};
  const TargetKind kind = resolveTarget(path, target, targetInfo);
  // A FIFO, a device or a folder is never written through nor replaced.
  if (kind == TargetKind::Other) return SaveOutcome::OpenFailed;
  std::string tempPath;
  const int fd = createTemporary(target, tempPath);
  if (fd < 0) return SaveOutcome::OpenFailed;
  // A replaced file keeps its permissions; a new one gets the defaults.
  if (kind == TargetKind::RegularFile) ::fchmod(fd, targetInfo.st_mode & 07777);
  // The data is on disk before the rename, so a crash cannot leave the target empty.
  bool ok = writeAll(fd, text) && saveFsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // Replaces the target in one step: readers see the old file or the whole new one.
  ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath.c_str());
    return SaveOutcome::WriteFailed;
  }
  return syncFolderOf(target) ? SaveOutcome::Saved : SaveOutcome::WriteFailed;
}
