#pragma once
// The Windows file system: UTF-8 paths turned into long wide paths, and saves that either replace
// the target completely or leave it as it was.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "os/file_system.h"

namespace quorvel {

class Win32FileSystem : public FileSystem {
public:
    std::optional<std::string> write_atomic(const std::string& p, std::string_view bytes) override;
    std::optional<std::string> read_all(const std::string& p, std::string& out) override;
    bool create_directories(const std::string& p) override;
    std::string documents_folder() override;
    std::string join(std::string_view folder, std::string_view name) override;
    std::string base_name(std::string_view p) override;

protected:
    // The calls of a save where a full or failing disk, a virus scanner or another program
    // shows, kept apart so that tests can make each one fail. Each returns what the Win32 call
    // returns and leaves its error in GetLastError.
    virtual BOOL _write(HANDLE file, const char* data, DWORD size, DWORD* written);
    virtual BOOL _flush(HANDLE file);
    virtual BOOL _close(HANDLE file);
    virtual BOOL _move(const wchar_t* from, const wchar_t* to, DWORD flags);
    virtual BOOL _replace(const wchar_t* target, const wchar_t* replacement, const wchar_t* backup);
    virtual BOOL _delete(const wchar_t* p);

private:
    std::optional<std::string> _replace_target(const std::string& p, const std::wstring& target,
                                               const std::wstring& temp);
    void _delete_backup(const std::wstring& backup);
};

// The folder that holds the running exe, as UTF-8.
std::string program_folder();

// p made absolute, with backslashes; nothing when it cannot be.
std::wstring full_path(std::string_view p);

// p as Windows takes it past MAX_PATH: absolute, with backslashes and the \\?\ prefix.
std::wstring long_path(std::string_view p);

}  // namespace quorvel
