// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What each operating system gives the history: private folders and files made only anew, and
// reads that never follow a link, never wait and never take more than a record's size.

// Makes the folder and the missing ones above it; those it makes are the user's alone (0700 on
// POSIX; on Windows the user's profile folder keeps them private). false with error when the
// folder is not there afterwards.
bool makePrivateFolder(const std::string& path, std::string& error);

enum class CreateResult { Created, Exists, Failed };
// Creates a file that only the user may read and write, holding text; Exists when the name is
// taken, whoever took it: two programs never get the same name. A file whose text could not be
// written whole is removed again (Failed).
CreateResult createPrivateFile(const std::string& path, std::string& error,
                               const std::string& text = "");

// Puts a new private file holding text at path in one step, so that no reader ever sees it part
// written: a temporary, written (and with sync flushed to the disk, its folder too), then linked
// to path unless path is taken (Exists). Where the file system has no links, the file is made
// in place with O_EXCL.
CreateResult publishPrivateFile(const std::string& path, const std::string& text, bool sync,
                                std::string& error);

// Appends text to a regular file that exists; never through a link, never waiting on a FIFO.
bool appendToFile(const std::string& path, const std::string& text, std::string& error);

// Replaces path by a new private file holding text: a temporary beside it, renamed over it. Not
// synced: for what can be made again from the records (the board's index).
bool replacePrivateFile(const std::string& path, const std::string& text, std::string& error);

enum class FileRead {
  Read,        // text holds the file
  Missing,     // no such name
  NotRegular,  // a link, a FIFO, a device or a folder: never opened through nor waited on
  TooLarge,    // more than limit bytes
  Failed,      // it could not be read
};
// Reads a regular file whole when it holds at most limit bytes.
FileRead readHistoryFile(const std::string& path, size_t limit, std::string& text);

// An exclusive lock on a board folder, held while a record and the folder's index are written,
// so that programs writing to one board at once keep its index whole. It waits for another
// program's lock at most LockWait; locked() is false when it could not be had (its holder hangs,
// the file system has no locks): the writer then trusts no index.
class FolderLock {
 public:
  static constexpr int LockWaitMs = 5000;
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool locked() const { return held; }

 private:
  intptr_t handle = -1;
  bool held = false;
};
// The lock's file in each board folder.
inline constexpr const char* LockFileName = "lock";

// The system's text for the last failure of a file call.
std::string lastSystemError();
