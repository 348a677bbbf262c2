#include "ui/dialogs_win32.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <string>

#include "ui/gdi_win32.h"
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

HRESULT CALLBACK question_events(HWND box, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
    const Question& question = *reinterpret_cast<const Question*>(data);
    switch (notification) {
    case TDN_CREATED:
        if (question.on_box) question.on_box(box);
        break;
    case TDN_DESTROYED:
        if (question.on_box) question.on_box(nullptr);
        break;
    case TDN_TIMER:
        if (question.on_timer) question.on_timer(box);
        break;
    default:
        break;
    }
    return S_OK;
}

}  // namespace

int ask(const Question& question) {
    std::vector<TASKDIALOG_BUTTON> buttons;
    for (const auto& [id, text] : question.answers) buttons.push_back({id, text.c_str()});
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = question.owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW |
                     (question.on_timer ? TDF_CALLBACK_TIMER : 0);
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = question.title.c_str();
    config.pszMainIcon = question.icon;
    config.pszContent = question.text.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = question.default_answer;
    config.pfCallback = question_events;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&question);
    int pressed = IDCANCEL;
    if (SUCCEEDED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return pressed;
    // Without the task dialog the question still gets asked, in the system's own words.
    pressed = MessageBoxW(question.owner, (question.text + L"\n\n" + question.fallback_note).c_str(),
                          question.title.c_str(), question.fallback_type);
    for (const auto& [button, answer] : question.fallback_answers)
        if (pressed == button) return answer;
    return IDCANCEL;
}

void cancel_question(HWND box) {
    if (box) SendMessageW(box, TDM_CLICK_BUTTON, IDCANCEL, 0);
}

DialogResult ask_file_path(HWND owner, const FileDialogArgs& args) {
    DialogResult result;
    const bool save = args.kind == FileDialog::save;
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
    const std::wstring type_name = widen(args.type_name);
    const COMDLG_FILTERSPEC types[] = {{type_name.c_str(), L"*.json"}};
    dialog->SetFileTypes(1, types);
    dialog->SetFileTypeIndex(1);
    dialog->SetDefaultExtension(L"json");
    dialog->SetTitle(widen(args.title).c_str());
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | (save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST);
    dialog->SetOptions(options);

    // A folder that could not be created leaves the dialog where the system would start it.
    const std::wstring folder_path = args.start.empty() ? std::wstring() : full_path(args.start);
    ComPtr<IShellItem> folder;
    if (!folder_path.empty() &&
        SUCCEEDED(shell()->item_from_parsing_name(folder_path.c_str(), nullptr, IID_IShellItem, folder.put())))
        dialog->SetFolder(folder.get());
    if (!args.suggested.empty()) dialog->SetFileName(widen(args.suggested).c_str());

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
