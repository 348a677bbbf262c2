#pragma once
// The modal file dialogs of Save and Load.
#include <windows.h>

#include <optional>
#include <string>

namespace quorvel::ui {

enum class FileDialog { save, open };

struct DialogResult {
    std::optional<std::string> path;  // UTF-8; nothing when cancelled
    bool failed = false;                        // the dialog could not be shown at all
};

// Needs a single-threaded COM apartment on the calling thread.
DialogResult ask_file_path(HWND owner, FileDialog kind, const std::string& start);

}  // namespace quorvel::ui
