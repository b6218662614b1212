// SPDX-License-Identifier: GPL-3.0-or-later
// The history's files on POSIX: mkdir(2) and open(2) with O_EXCL, the user's alone; reads with
// O_NOFOLLOW and O_NONBLOCK, so that neither a link nor a FIFO at a record's name is followed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "history/HistoryFiles.h"
#include "history/HistoryFilesBackend.h"

namespace {

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes text whole through fd, then closes it.
bool writeAndClose(int fd, const std::string& text) {
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

std::string failure(const std::string& path) {
  return path + ": " + lastSystemError();
}

}  // namespace

std::string lastSystemError() {
  return std::strerror(errno);
}

bool makePrivateFolder(const std::string& path, std::string& error) {
  if (isFolder(path)) return true;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty() && parent != path && !makePrivateFolder(parent.string(), error)) {
    return false;
  }
  if (::mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && isFolder(path))) return true;
  error = path + ": " + (errno == EEXIST ? std::string("not a folder") : lastSystemError());
  return false;
}

CreateResult createPrivateFile(const std::string& path, std::string& error,
                               const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return CreateResult::Exists;
    error = failure(path);
    return CreateResult::Failed;
  }
  if (writeAndClose(fd, text)) return CreateResult::Created;
  error = failure(path);
  ::unlink(path.c_str());
  return CreateResult::Failed;
}

bool syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return synced;
}

CreateResult placeNew(const std::string& temp, const std::string& path, bool sync,
                      std::string& error) {
  if (::link(temp.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) return CreateResult::Exists;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EXDEV) {
      error = failure(path);
      return CreateResult::Failed;
    }
    std::string text;
    // No links on this file system: the file made in place, by its exclusive name alone.
    if (readHistoryFile(temp, 1 << 24, text) != FileRead::Read) {
      error = failure(path);
      return CreateResult::Failed;
    }
    const CreateResult made = createPrivateFile(path, error, text);
    if (made != CreateResult::Created || !sync) return made;
  }
  if (sync) {
    // The new name must survive a power cut too.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
  return CreateResult::Created;
}

bool renameOver(const std::string& temp, const std::string& path, std::string& error) {
  // rename(2) replaces a link at path itself, never what it points to.
  if (::rename(temp.c_str(), path.c_str()) == 0) return true;
  error = failure(path);
  return false;
}

void removeFile(const std::string& path) {
  ::unlink(path.c_str());
}

bool appendToFile(const std::string& path, const std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = failure(path);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";
    return false;
  }
  if (writeAndClose(fd, text)) return true;
  error = failure(path);
  return false;
}

FileRead readHistoryFile(const std::string& path, size_t limit, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::Missing;
    // O_NOFOLLOW refuses a link with ELOOP.
    return errno == ELOOP || errno == ENXIO ? FileRead::NotRegular : FileRead::Failed;
  }
  struct stat info {};
  FileRead result = FileRead::Read;
  if (::fstat(fd, &info) != 0) {
    result = FileRead::Failed;
  } else if (!S_ISREG(info.st_mode)) {
    result = FileRead::NotRegular;
  } else if (static_cast<unsigned long long>(info.st_size) > limit) {
    result = FileRead::TooLarge;
  }
  size_t got = 0;
  // As large as the file says, and one more byte to see it grow.
  if (result == FileRead::Read) text.resize(static_cast<size_t>(info.st_size) + 1);
  while (result == FileRead::Read && got < text.size()) {
    const ssize_t count = ::read(fd, text.data() + got, text.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) result = FileRead::Failed;
    if (count <= 0) break;
    got += static_cast<size_t>(count);
  }
  ::close(fd);
  // A file that grew while it was read.
  if (result == FileRead::Read && got > limit) result = FileRead::TooLarge;
  text.resize(result == FileRead::Read ? got : 0);
  return result;
}

FolderLock::FolderLock(const std::string& folder) {
  const std::string path = (std::filesystem::path(folder) / LockFileName).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return;
  handle = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Polled, so that a holder that hangs costs LockWaitMs, never the writer for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitMs);
  while (!(held = ::flock(fd, LOCK_EX | LOCK_NB) == 0)) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FolderLock::~FolderLock() {
  // Closing the file gives the lock up.
  if (handle >= 0) ::close(static_cast<int>(handle));
}
