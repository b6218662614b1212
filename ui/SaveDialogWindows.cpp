// SPDX-License-Identifier: GPL-3.0-or-later
#include <shobjidl.h>
#include <windows.h>

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "session/TypedName.h"
#include "ui/SaveDialog.h"

namespace {

std::wstring wide(const QString& text) {
  return text.toStdWString();
}

// Releases a COM object at the end of its scope.
template <typename T>
struct Held {
  T* object = nullptr;
  ~Held() {
    if (object != nullptr) object->Release();
  }
  T* operator->() const { return object; }
};

// Keeps what is in the dialog's name field when the user accepts: the dialog's own path may
// carry an extension that the user did not type.
class TypedNameWatcher final : public IFileDialogEvents {
 public:
  std::wstring typed;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IFileDialogEvents) {
      *object = static_cast<IFileDialogEvents*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the stack of chooseSaveFileOnSystemDialog, which unadvises it before it goes.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* dialog) override {
    PWSTR name = nullptr;
    if (SUCCEEDED(dialog->GetFileName(&name)) && name != nullptr) {
      typed = name;
      CoTaskMemFree(name);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                             FDE_SHAREVIOLATION_RESPONSE* response) override {
    *response = FDESVR_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*,
                                        FDE_OVERWRITE_RESPONSE* response) override {
    *response = FDEOR_DEFAULT;
    return S_OK;
  }
};

// Starts the dialog in the folder of the last name, with that name in its field.
void startFrom(IFileSaveDialog* dialog, const FileChoice& choice) {
  if (choice.name.empty()) return;
  const QFileInfo last(QFile::decodeName(choice.name.c_str()));
  dialog->SetFileName(wide(last.fileName()).c_str());
  Held<IShellItem> folder;
  const std::wstring folderPath = wide(last.absolutePath().replace('/', '\\'));
  if (SUCCEEDED(SHCreateItemFromParsingName(folderPath.c_str(), nullptr, IID_IShellItem,
                                            reinterpret_cast<void**>(&folder.object))))
    dialog->SetFolder(folder.object);
}

}  // namespace

std::optional<bool> chooseSaveFileOnSystemDialog(QWidget* owner, FileChoice& choice) {
  Held<IFileSaveDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileSaveDialog, reinterpret_cast<void**>(&dialog.object))))
    return false;

  // The dialog keeps pointers to the filters' texts while it is shown.
  std::vector<std::wstring> texts;
  std::vector<std::wstring> patterns;
  for (const FileFilter& filter : FileFilters) {
    texts.push_back(wide(QString::fromUtf8(filter.text)));
    patterns.push_back(wide(QString::fromUtf8(filter.pattern)));
  }
  std::vector<COMDLG_FILTERSPEC> fileTypes;
  for (size_t i = 0; i < FileFilters.size(); ++i)
    fileTypes.push_back({texts[i].c_str(), patterns[i].c_str()});
  dialog->SetFileTypes(static_cast<UINT>(fileTypes.size()), fileTypes.data());
  dialog->SetFileTypeIndex(static_cast<UINT>(choice.filter) + 1);  // counted from 1
  // No default extension: Windows then adds none. Replacing a file asks nothing, as on Linux.
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions((options | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR) & ~FOS_OVERWRITEPROMPT);
  startFrom(dialog.object, choice);

  TypedNameWatcher watcher;
  DWORD cookie = 0;
  const bool watching = SUCCEEDED(dialog->Advise(&watcher, &cookie));
  const HWND parent = owner != nullptr ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
  const HRESULT shown = dialog->Show(parent);
  if (watching) dialog->Unadvise(cookie);
  if (FAILED(shown)) return false;  // cancelled, or the dialog failed

  Held<IShellItem> result;
  PWSTR path = nullptr;
  if (FAILED(dialog->GetResult(&result.object)) ||
      FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)))
    return false;
  const std::string returned = QString::fromWCharArray(path).toStdString();
  CoTaskMemFree(path);
  const std::string typed = QString::fromStdWString(watcher.typed).toStdString();
  const QString chosen = QString::fromStdString(pathAsTyped(returned, typed));
  choice.name = QFile::encodeName(chosen).toStdString();

  UINT index = 0;
  if (SUCCEEDED(dialog->GetFileTypeIndex(&index)) && index >= 1 && index <= FileFilters.size())
    choice.filter = static_cast<int32_t>(index - 1);
  return true;
}
