// SPDX-License-Identifier: GPL-3.0-or-later
// The history's files on Windows: under %LOCALAPPDATA%, which only the user may open, so the
// folders and files take the profile's own permissions. CREATE_NEW makes a name exclusively.
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "history/HistoryFiles.h"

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
  const DWORD failure = GetLastError();
  if (failure == ERROR_ALREADY_EXISTS && std::filesystem::is_directory(folder, code)) return true;
  error =
      path + ": " +
      (failure == ERROR_ALREADY_EXISTS ? std::string("not a folder")
                                       : std::system_category().message(static_cast<int>(failure)));
  return false;
}

CreateResult createPrivateFile(const std::string& path, std::string& error) {
  const std::wstring name = std::filesystem::path(path).wstring();
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return CreateResult::Created;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return CreateResult::Exists;
  error = path + ": " + std::system_category().message(static_cast<int>(code));
  return CreateResult::Failed;
}
