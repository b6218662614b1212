// SPDX-License-Identifier: GPL-3.0-or-later
// The history's files on Windows: under %LOCALAPPDATA%, which only the user may open, so the
// folders and files take the profile's own permissions. CREATE_NEW makes a name exclusively;
// reads open no reparse point through and take only files on a disk.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "history/HistoryFiles.h"
#include "history/HistoryFilesBackend.h"

namespace {

std::wstring wide(const std::string& path) {
  return std::filesystem::path(path).wstring();
}

std::string failure(const std::string& path) {
  return path + ": " + lastSystemError();
}

bool writeAll(HANDLE file, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1 << 20));
    if (!WriteFile(file, text.data() + done, chunk, &count, nullptr) || count == 0) return false;
    done += count;
  }
  return true;
}

// An ordinary file on a disk: no reparse point, no folder, no device or pipe.
bool isPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace

std::string lastSystemError() {
  return std::system_category().message(static_cast<int>(GetLastError()));
}

bool makePrivateFolder(const std::string& path, std::string& error) {
  const std::filesystem::path folder(path);
  std::error_code code;
  if (std::filesystem::is_directory(folder, code)) return true;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !makePrivateFolder(parent.string(), error)) {
    return false;
  }
  if (CreateDirectoryW(folder.wstring().c_str(), nullptr)) return true;
  const DWORD failed = GetLastError();
  if (failed == ERROR_ALREADY_EXISTS && std::filesystem::is_directory(folder, code)) return true;
  error =
      path + ": " +
      (failed == ERROR_ALREADY_EXISTS ? std::string("not a folder")
                                      : std::system_category().message(static_cast<int>(failed)));
  return false;
}

CreateResult createPrivateFile(const std::string& path, std::string& error,
                               const std::string& text) {
  const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return CreateResult::Exists;
    error = path + ": " + std::system_category().message(static_cast<int>(code));
    return CreateResult::Failed;
  }
  const bool written = writeAll(file, text);
  if (!written) error = failure(path);
  CloseHandle(file);
  if (written) return CreateResult::Created;
  DeleteFileW(wide(path).c_str());
  return CreateResult::Failed;
}

bool syncFile(const std::string& path) {
  const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool synced = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return synced;
}

CreateResult placeNew(const std::string& temp, const std::string& path, bool sync,
                      std::string& error) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken.
  if (MoveFileExW(wide(temp).c_str(), wide(path).c_str(), sync ? MOVEFILE_WRITE_THROUGH : 0)) {
    return CreateResult::Created;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return CreateResult::Exists;
  error = path + ": " + std::system_category().message(static_cast<int>(code));
  return CreateResult::Failed;
}

bool renameOver(const std::string& temp, const std::string& path, std::string& error) {
  if (MoveFileExW(wide(temp).c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  error = failure(path);
  return false;
}

void removeFile(const std::string& path) {
  DeleteFileW(wide(path).c_str());
}

bool appendToFile(const std::string& path, const std::string& text, std::string& error) {
  const HANDLE file =
      CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = failure(path);
    return false;
  }
  bool ok = isPlainFile(file);
  if (!ok) error = path + ": not a regular file";
  ok = ok && writeAll(file, text);
  if (!ok && error.empty()) error = failure(path);
  CloseHandle(file);
  return ok;
}

FileRead readHistoryFile(const std::string& path, size_t limit, std::string& text) {
  const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? FileRead::Missing
                                                                        : FileRead::Failed;
  }
  FileRead result = isPlainFile(file) ? FileRead::Read : FileRead::NotRegular;
  LARGE_INTEGER size{};
  if (result == FileRead::Read && !GetFileSizeEx(file, &size)) result = FileRead::Failed;
  if (result == FileRead::Read && static_cast<unsigned long long>(size.QuadPart) > limit) {
    result = FileRead::TooLarge;
  }
  size_t got = 0;
  if (result == FileRead::Read) text.resize(static_cast<size_t>(size.QuadPart) + 1);
  while (result == FileRead::Read && got < text.size()) {
    DWORD count = 0;
    if (!ReadFile(file, text.data() + got, static_cast<DWORD>(text.size() - got), &count,
                  nullptr)) {
      result = FileRead::Failed;
    }
    if (count == 0) break;
    got += count;
  }
  CloseHandle(file);
  if (result == FileRead::Read && got > limit) result = FileRead::TooLarge;
  text.resize(result == FileRead::Read ? got : 0);
  return result;
}

FolderLock::FolderLock(const std::string& folder) {
  const std::wstring path = (std::filesystem::path(folder) / LockFileName).wstring();
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  handle = reinterpret_cast<intptr_t>(file);
  if (!isPlainFile(file)) return;
  // Polled, so that a holder that hangs costs LockWaitMs, never the writer for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitMs);
  for (;;) {
    OVERLAPPED at{};
    held = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    if (held || std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FolderLock::~FolderLock() {
  // Closing the handle gives the lock up.
  if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(handle));
}
