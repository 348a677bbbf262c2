#pragma once
// The modal file dialogs of Save and Load, and questions with answers of their own.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::ui {

enum class FileDialog { save, open };

struct DialogResult {
    std::optional<std::string> path;  // UTF-8; nothing when cancelled
    bool failed = false;                        // the dialog could not be shown at all
};

// What the dialog says and where it starts, UTF-8; `start` and `suggested` (the name field) may be
// empty. The one file type it shows is `type_name`, *.json.
struct FileDialogArgs {
    FileDialog kind = FileDialog::open;
    std::string title;
    std::string type_name;
    std::string start;
    std::string suggested;
};

// Needs a single-threaded COM apartment on the calling thread.
DialogResult ask_file_path(HWND owner, const FileDialogArgs& args);

// A question whose answers say what they do ("Save", "Play anyway"), with Cancel beside them: Esc
// and closing the box are Cancel. Asked in a task dialog; where none can be shown, in a message box
// with the system's buttons, the note telling what each of them does.
struct Question {
    HWND owner = nullptr;
    std::wstring title;
    std::wstring text;
    PCWSTR icon = nullptr;                               // TD_WARNING_ICON, ...
    std::vector<std::pair<int, std::wstring>> answers;  // id and text of each button but Cancel
    int default_answer = IDCANCEL;
    // The message box of the fallback: its buttons and icon, the note after the text, and which
    // answer each of its buttons gives (IDYES to the id of "Save"); any other button is Cancel.
    UINT fallback_type = MB_OKCANCEL;
    std::wstring fallback_note;
    std::vector<std::pair<int, int>> fallback_answers;
    // Called with the box once it is there, and with nullptr once it has gone.
    std::function<void(HWND box)> on_box;
    // Called about five times a second while the box is open, with the box: how the asker learns
    // whether Windows let it come to the front.
    std::function<void(HWND box)> on_timer;
};

// Modal: returns the id of the answer, IDCANCEL for Cancel. While it is open, cancel_question(box)
// ends it as Cancel would.
int ask(const Question& question);
void cancel_question(HWND box);

}  // namespace quorvel::ui
