// SPDX-License-Identifier: GPL-3.0-or-later
// The history's files made whole before they take their names: a private temporary beside the
// name, then renamed or linked to it.
#include "history/HistoryFiles.h"

#include "history/HistoryFilesBackend.h"

namespace {

constexpr int TempAttempts = 100;

// A new private temporary beside path holding text; "" (error said) when none can be made.
std::string writeTemporary(const std::string& path, const std::string& text, std::string& error) {
  for (int attempt = 0; attempt < TempAttempts; ++attempt) {
    std::string temp = path + ".~tmp" + std::to_string(attempt);
    const CreateResult made = createPrivateFile(temp, error, text);
    if (made == CreateResult::Created) return temp;
    if (made == CreateResult::Failed) return "";
  }
  error = path + ": no free temporary name";
  return "";
}

}  // namespace

bool replacePrivateFile(const std::string& path, const std::string& text, std::string& error) {
  const std::string temp = writeTemporary(path, text, error);
  if (temp.empty()) return false;
  if (renameOver(temp, path, error)) return true;
  removeFile(temp);
  return false;
}

CreateResult publishPrivateFile(const std::string& path, const std::string& text, bool sync,
                                std::string& error) {
  const std::string temp = writeTemporary(path, text, error);
  if (temp.empty()) return CreateResult::Failed;
  CreateResult result = CreateResult::Failed;
  if (sync && !syncFile(temp)) {
    error = path + ": " + lastSystemError();
  } else {
    result = placeNew(temp, path, sync, error);
  }
  removeFile(temp);
  return result;
}
