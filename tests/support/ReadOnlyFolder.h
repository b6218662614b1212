// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Makes folder read-only for this process and those it starts. A user loses write permission;
// root writes through permissions, so for root the folder becomes a read-only mount in a mount
// namespace of this process's own. Call it in a child process (a death test) when root.
inline bool makeFolderReadOnly(const std::string& folder) {
  if (geteuid() != 0) return ::chmod(folder.c_str(), 0500) == 0;
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}
