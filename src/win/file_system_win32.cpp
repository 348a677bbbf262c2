#include "win/file_system_win32.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "os/file_system_shared.h"
#include "win/platform_win32.h"
#include "win/shell_win32.h"
#include "win/unique_handle_win32.h"
#include "win/utf16_win32.h"

namespace quorvel {

namespace {


// The system's own words for an error, as a sentence.
std::string reason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n ? narrow(std::wstring_view(text, n)) : std::string();
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    if (out.empty()) out = "Windows error " + std::to_string(code);
    if (out.back() != '.') out += '.';
    return out;
}

constexpr std::string_view SEPARATORS = "\\/";
constexpr std::wstring_view LONG_PREFIX = L"\\\\?\\";
constexpr std::wstring_view DEVICE_PREFIX = L"\\\\.\\";

// The folder part of a path as the user gave it, for messages.
std::string parent_text(std::string_view p) {
    const std::size_t cut = p.find_last_of(SEPARATORS);
    if (cut == std::string_view::npos) return ".";
    // "C:\" and "\" keep their separator: without it they name another folder.
    if (cut == 0 || p[cut - 1] == ':') return std::string(p.substr(0, cut + 1));
    return std::string(p.substr(0, cut));
}

// The folder part of a path made by long_path, which always has one.
std::wstring folder_of(const std::wstring& long_p) { return long_p.substr(0, long_p.find_last_of(L'\\')); }

DWORD attributes(const std::wstring& p) { return GetFileAttributesW(p.c_str()); }
bool present(const std::wstring& p) { return attributes(p) != INVALID_FILE_ATTRIBUTES; }
bool is_folder(DWORD attrs) { return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY); }

// A new file's name could not be given to the saved file.
std::string cannot_create(const std::string& p, DWORD code) {
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return "Cannot create " + files::quoted(p) +
               ": another program made a file of that name meanwhile. That file was left as it is.";
    return "Cannot create " + files::quoted(p) + ": " + reason(code);
}

bool make_folder(std::wstring p) {
    // The shortest long path that names a folder is a drive's root, "\\?\C:\".
    constexpr std::size_t ROOT = LONG_PREFIX.size() + 3;
    while (p.size() > ROOT && p.back() == L'\\') p.pop_back();
    const DWORD attrs = attributes(p);
    if (attrs != INVALID_FILE_ATTRIBUTES) return is_folder(attrs);
    const std::size_t cut = p.find_last_of(L'\\');
    if (cut != std::wstring::npos && cut >= ROOT && !make_folder(p.substr(0, cut))) return false;
    CreateDirectoryW(p.c_str(), nullptr);
    return is_folder(attributes(p));
}

// A name Windows keeps for a device, or a path in the device namespace ("\\.\COM1", "\??\...",
// "\\?\GLOBALROOT\..."; "\\?\C:\..." and "\\?\UNC\..." are files' paths): why it cannot be a
// recording's file, or nothing.
std::optional<std::string> refused_as_device(std::string_view p) {
    if (auto device = files::reserved_device(p)) return files::is_a_device(p, *device);
    std::string head(p.substr(0, 8));
    std::replace(head.begin(), head.end(), '/', '\\');
    if (head.starts_with("\\\\.\\") || head.starts_with("\\??\\")) return files::not_a_file(p);
    if (!head.starts_with("\\\\?\\")) return std::nullopt;
    const std::string_view rest = std::string_view(head).substr(4);
    if ((rest.size() >= 2 && rest[1] == ':') || rest.starts_with("UNC\\")) return std::nullopt;
    return files::not_a_file(p);
}

std::optional<std::string> existing_folder(const std::wstring& p) {
    if (p.empty() || !is_folder(attributes(p))) return std::nullopt;
    return narrow(p);
}

}  // namespace

std::wstring full_path(std::string_view p) {
    const std::wstring wide = widen(p.empty() ? std::string_view(".") : p);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return {};
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);  // n counts the terminating null here
    }
}

std::wstring long_path(std::string_view p) {
    std::wstring wide = widen(p);
    if (wide.starts_with(LONG_PREFIX) || wide.starts_with(DEVICE_PREFIX)) return wide;
    std::wstring full = full_path(p);
    if (full.empty()) return wide;
    // A device's name ("aux.json") comes back as the device ("\\.\AUX"): a file's name stays a name,
    // in the folder it was given in.
    if (full.starts_with(DEVICE_PREFIX)) {
        const std::wstring folder = full_path(parent_text(p));
        if (folder.empty() || folder.starts_with(DEVICE_PREFIX)) return wide;
        const std::size_t cut = p.find_last_of(SEPARATORS);
        full = folder + (folder.ends_with(L'\\') ? L"" : L"\\") + widen(cut == std::string_view::npos ? p : p.substr(cut + 1));
    }
    // Shares take the prefix's own form.
    if (full.starts_with(L"\\\\")) return std::wstring(LONG_PREFIX) + L"UNC\\" + full.substr(2);
    return std::wstring(LONG_PREFIX) + full;
}

std::optional<std::string> Win32FileSystem::write_atomic(const std::string& p, std::string_view bytes) {
    if (auto refused = refused_as_device(p)) return refused;
    if (widen(base_name(p)).size() > files::NAME_MAX_UNITS) return files::name_too_long(p, "characters");
    const std::wstring target = long_path(p);
    const DWORD attrs = attributes(target);
    if (is_folder(attrs)) return files::is_a_folder(p);
    const bool replacing = attrs != INVALID_FILE_ATTRIBUTES;
    const std::string kept(replacing ? files::OLD_FILE_KEPT : "");

    const std::wstring folder = folder_of(target);
    std::wstring temp;
    UniqueHandle file;
    DWORD err = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 64 && err == ERROR_FILE_EXISTS; ++attempt) {
        temp = folder + L"\\" + widen(files::temp_name(attempt));
        file.reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        err = file ? ERROR_SUCCESS : GetLastError();
    }
    if (!file) {
        if (err == ERROR_FILENAME_EXCED_RANGE) return files::path_too_long(p, reason(err)) + kept;
        return "Cannot create a file in " + files::quoted(parent_text(p)) + ": " + reason(err) + kept;
    }

    auto abandon = [&](const std::string& what, DWORD code) {
        if (file) _close(file.release());
        _delete(temp.c_str());
        return what + ": " + reason(code) + kept;
    };
    const std::string named = files::quoted(p);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!_write(file.get(), bytes.data(), chunk, &written))
            return abandon("Writing " + named + " failed", GetLastError());
        if (written == 0) return abandon("Writing " + named + " failed", ERROR_DISK_FULL);
        bytes.remove_prefix(written);
    }
    if (!_flush(file.get())) return abandon("Writing " + named + " to disk failed", GetLastError());
    // CloseHandle can report a failed write that was still held back.
    if (!_close(file.release())) return abandon("Writing " + named + " failed", GetLastError());

    if (replacing) return _replace_target(p, target, temp);
    // Without MOVEFILE_REPLACE_EXISTING: a file another program made after the look above is
    // not the user's to lose.
    if (_move(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return std::nullopt;
    const DWORD code = GetLastError();
    _delete(temp.c_str());
    return cannot_create(p, code);
}

// ReplaceFileW with a backup name, since without one some of its failures leave the old file
// deleted; with one, every failure can be undone.
std::optional<std::string> Win32FileSystem::_replace_target(const std::string& p, const std::wstring& target,
                                                            const std::wstring& temp) {
    const std::string backup_name = files::backup_name(base_name(p));
    const std::wstring backup = folder_of(target) + L"\\" + widen(backup_name);
    // Left by an earlier save of this file that could not delete it.
    if (present(backup)) _delete(backup.c_str());
    if (_replace(target.c_str(), temp.c_str(), backup.c_str())) {
        _delete_backup(backup);
        return std::nullopt;
    }
    const DWORD code = GetLastError();
    const std::string failed = "Cannot replace " + files::quoted(p) + ": " + reason(code);
    if (!present(target) && present(backup)) {
        // The old file was moved aside but the new one could not take its name: put it back.
        _delete(temp.c_str());
        if (_move(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return failed + std::string(files::OLD_FILE_KEPT);
        return failed + " The old file is now " + files::quoted(join(parent_text(p), backup_name)) + ".";
    }
    if (code == ERROR_FILE_NOT_FOUND && !present(target) && !present(backup)) {
        // The target went away after it was looked at; the new file can take its name, unless
        // yet another file has taken it meanwhile.
        if (_move(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return std::nullopt;
        const DWORD moved = GetLastError();
        _delete(temp.c_str());
        return cannot_create(p, moved);
    }
    _delete(temp.c_str());
    if (present(target)) _delete(backup.c_str());
    return failed + std::string(files::OLD_FILE_KEPT);
}

void Win32FileSystem::_delete_backup(const std::wstring& backup) {
    // A virus scanner looks at a file just renamed and holds it for a moment. What still cannot
    // go is reused and deleted by the next save of the same file.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) Sleep(20);
        if (_delete(backup.c_str()) || !present(backup)) return;
    }
}

BOOL Win32FileSystem::_write(HANDLE file, const char* data, DWORD size, DWORD* written) {
    return WriteFile(file, data, size, written, nullptr);
}
BOOL Win32FileSystem::_flush(HANDLE file) { return FlushFileBuffers(file); }
BOOL Win32FileSystem::_close(HANDLE file) { return CloseHandle(file); }
BOOL Win32FileSystem::_move(const wchar_t* from, const wchar_t* to, DWORD flags) { return MoveFileExW(from, to, flags); }
BOOL Win32FileSystem::_replace(const wchar_t* target, const wchar_t* replacement, const wchar_t* backup) {
    return ReplaceFileW(target, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
}
BOOL Win32FileSystem::_delete(const wchar_t* p) { return DeleteFileW(p); }

std::optional<std::string> Win32FileSystem::read_all(const std::string& p, std::string& out) {
    out.clear();
    if (auto refused = refused_as_device(p)) return refused;
    const std::wstring wide = long_path(p);
    if (is_folder(attributes(wide))) return files::is_a_folder(p);
    UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return "Cannot open " + files::quoted(p) + ": " + reason(GetLastError());
    // Whatever else got past the name (a pipe, a console), a read from it might never return.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return files::not_a_file(p);
    LARGE_INTEGER size{};
    std::optional<std::uint64_t> expected;
    if (GetFileSizeEx(file.get(), &size)) expected = static_cast<std::uint64_t>(size.QuadPart);
    auto read_some = [&file](char* into, std::size_t room, std::size_t& got) -> std::optional<std::string> {
        DWORD n = 0;
        if (!ReadFile(file.get(), into, static_cast<DWORD>(room), &n, nullptr)) return reason(GetLastError());
        got = n;
        return std::nullopt;
    };
    return files::read_whole(p, expected, read_some, out);
}

bool Win32FileSystem::create_directories(const std::string& p) { return make_folder(long_path(p)); }

std::string Win32FileSystem::documents_folder() {
    wchar_t* known = nullptr;
    std::wstring found;
    if (const Shell* s = shell()) {
        if (SUCCEEDED(s->known_folder_path(FOLDERID_Documents, 0, nullptr, &known)) && known) found = known;
        s->task_mem_free(known);
    }
    if (auto folder = existing_folder(found)) return *folder;
    std::wstring profile(GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0), L'\0');
    profile.resize(GetEnvironmentVariableW(L"USERPROFILE", profile.data(), static_cast<DWORD>(profile.size())));
    if (auto folder = existing_folder(profile)) return *folder;
    std::wstring current(GetCurrentDirectoryW(0, nullptr), L'\0');
    current.resize(GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()));
    return narrow(current);
}

std::string Win32FileSystem::join(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (SEPARATORS.find(folder.back()) != std::string_view::npos) return std::string(folder) + std::string(name);
    return std::string(folder) + "\\" + std::string(name);
}

std::string Win32FileSystem::base_name(std::string_view p) {
    const std::size_t cut = p.find_last_of(SEPARATORS);
    return std::string(cut == std::string_view::npos ? p : p.substr(cut + 1));
}

std::string program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return ".";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);  // a long path was cut short
    }
    return parent_text(narrow(path));
}

std::unique_ptr<FileSystem> make_file_system() { return std::make_unique<Win32FileSystem>(); }

}  // namespace quorvel
