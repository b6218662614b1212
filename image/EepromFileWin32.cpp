// SPDX-License-Identifier: GPL-3.0-or-later
// The EEPROM file's operations on Windows: CreateFileW and GetFileType for the reader; a
// temporary made with CREATE_NEW, FlushFileBuffers and MoveFileExW for the safe save.

#include <windows.h>

#include <string>

#include "image/EepromFileBackend.h"

namespace {

// The program's file names are in the ANSI code page, as the narrow file functions take them.
std::wstring widen(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

// Only a file on a disk: a pipe, a console or a port would wait for data, a folder has none.
bool isDiskFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

enum class TargetKind { Absent, RegularFile, Other };

// Looks at what path names, through symbolic links, and gives the final name of an existing
// file: a link replaced by a regular file would leave the user's real file as it was.
TargetKind resolveTarget(const std::wstring& path, std::wstring& target) {
  target = path;
  // No access asked: this only looks, and FILE_FLAG_BACKUP_SEMANTICS lets a folder be seen too.
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TargetKind::Absent
                                                                          : TargetKind::Other;
  }
  TargetKind kind = TargetKind::Other;
  if (isDiskFile(handle)) {
    kind = TargetKind::RegularFile;
    wchar_t final[MAX_PATH * 4];
    const DWORD length = GetFinalPathNameByHandleW(handle, final, MAX_PATH * 4,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length > 0 && length < MAX_PATH * 4) target.assign(final, length);
  }
  CloseHandle(handle);
  return kind;
}

// A new file beside target that did not exist before; INVALID_HANDLE_VALUE when none can be made.
HANDLE createTemporary(const std::wstring& target, std::wstring& tempPath) {
  for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
    tempPath = target + L".~tmp" + std::to_wstring(attempt);
    // CREATE_NEW: never take over, or write through, what someone else left under that name.
    HANDLE handle = CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
  }
  return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE handle, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(text.size() - done);
    if (!WriteFile(handle, text.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

bool readDiskFile(const char* path, size_t limit, std::string& text) {
  HANDLE handle = CreateFileW(widen(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = isDiskFile(handle);
  size_t got = 0;
  if (ok) text.resize(limit + 1);
  while (ok && got < text.size()) {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(text.size() - got);
    if (!ReadFile(handle, text.data() + got, wanted, &count, nullptr)) ok = false;
    if (count == 0) break;
    got += count;
  }
  CloseHandle(handle);
  text.resize(ok ? got : 0);
  return ok;
}

SaveOutcome replaceFileSafely(const char* path, const std::string& text) {
  std::wstring target;
  // A pipe, a device or a folder is never written through nor replaced.
  if (resolveTarget(widen(path), target) == TargetKind::Other) return SaveOutcome::OpenFailed;
  std::wstring tempPath;
  HANDLE handle = createTemporary(target, tempPath);
  if (handle == INVALID_HANDLE_VALUE) return SaveOutcome::OpenFailed;
  // The data is on disk before the move, so a crash cannot leave the target empty.
  bool ok = writeAll(handle, text) && FlushFileBuffers(handle);
  ok = CloseHandle(handle) && ok;
  // Replaces the target in one step; WRITE_THROUGH returns only once the move is on disk.
  ok = ok && MoveFileExW(tempPath.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileW(tempPath.c_str());
    return SaveOutcome::WriteFailed;
  }
  return SaveOutcome::Saved;
}
