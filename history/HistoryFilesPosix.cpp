// SPDX-License-Identifier: GPL-3.0-or-later
// The history's files on POSIX: mkdir(2) and open(2) with O_EXCL, the user's alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "history/HistoryFiles.h"

namespace {

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

CreateResult createPrivateFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    ::close(fd);
    return CreateResult::Created;
  }
  if (errno == EEXIST) return CreateResult::Exists;
  error = path + ": " + lastSystemError();
  return CreateResult::Failed;
}
