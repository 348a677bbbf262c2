#include "ui/dialogs_win32.h"

#include <shobjidl.h>

#include <string>

#include "ui/gdi_win32.h"
#include "ui/theme.h"
#include "win/file_system_win32.h"
#include "win/shell_win32.h"

namespace quorvel::ui {

namespace {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (_p) _p->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return _p; }
    T* get() const { return _p; }
    void** put() {
        if (_p) _p->Release();
        _p = nullptr;
        return reinterpret_cast<void**>(&_p);
    }

private:
    T* _p = nullptr;
};

}  // namespace

DialogResult ask_file_path(HWND owner, FileDialog kind, const std::string& start, const std::string& suggested) {
    DialogResult result;
    const bool save = kind == FileDialog::save;
    ComPtr<IFileDialog> dialog;
    if (!enter_com_apartment()) {
        result.failed = true;
        return result;
    }
    if (FAILED(shell()->create_instance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.put()))) {
        result.failed = true;
        return result;
    }
    const std::wstring type_name = widen(theme::APP_NAME) + L" macro";
    const COMDLG_FILTERSPEC types[] = {{type_name.c_str(), L"*.json"}};
    dialog->SetFileTypes(1, types);
    dialog->SetFileTypeIndex(1);
    dialog->SetDefaultExtension(L"json");
    dialog->SetTitle(save ? L"Save recording" : L"Load recording");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | (save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST);
    dialog->SetOptions(options);

    // A folder that could not be created leaves the dialog where the system would start it.
    const std::wstring folder_path = start.empty() ? std::wstring() : full_path(start);
    ComPtr<IShellItem> folder;
    if (!folder_path.empty() &&
        SUCCEEDED(shell()->item_from_parsing_name(folder_path.c_str(), nullptr, IID_IShellItem, folder.put())))
        dialog->SetFolder(folder.get());
    if (!suggested.empty()) dialog->SetFileName(widen(suggested).c_str());

    const HRESULT shown = dialog->Show(owner);
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return result;
    if (FAILED(shown)) {
        result.failed = true;
        return result;
    }
    ComPtr<IShellItem> chosen;
    PWSTR name = nullptr;
    if (FAILED(dialog->GetResult(reinterpret_cast<IShellItem**>(chosen.put()))) ||
        FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
        result.failed = true;
        return result;
    }
    result.path = narrow(name);
    shell()->task_mem_free(name);
    return result;
}

}  // namespace quorvel::ui
