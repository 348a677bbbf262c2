#pragma once
// The modal file dialogs of Save and Load.
#include <windows.h>

#include <filesystem>
#include <optional>

namespace quorvel::ui {

enum class FileDialog { save, open };

struct DialogResult {
    std::optional<std::filesystem::path> path;  // nothing when cancelled
    bool failed = false;                        // the dialog could not be shown at all
};

// Needs a single-threaded COM apartment on the calling thread.
DialogResult ask_file_path(HWND owner, FileDialog kind, const std::filesystem::path& start);

}  // namespace quorvel::ui
