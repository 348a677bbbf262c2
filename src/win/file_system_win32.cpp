// The Windows file system: wide paths throughout, and saves that either replace the target
// completely or leave it as it was.
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

#include "win/file_system.h"
#include "win/platform_win32.h"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

class UniqueFile {
public:
    explicit UniqueFile(HANDLE h) : h_(h) {}
    ~UniqueFile() { close(); }
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    UniqueFile(UniqueFile&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    UniqueFile& operator=(UniqueFile&& other) noexcept {
        if (this != &other) {
            close();
            h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }

    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    // CloseHandle can report a failed write that was still held back; callers of a save see it.
    bool close() {
        if (!valid()) return true;
        return CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE)) != 0;
    }

private:
    HANDLE h_;
};

std::string utf8(const wchar_t* text, int length) {
    if (length <= 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

// The system's own words for an error, as a sentence.
std::string reason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n ? utf8(text, static_cast<int>(n)) : std::string();
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    if (out.empty()) out = "Windows error " + std::to_string(code);
    if (out.back() != '.') out += '.';
    return out;
}

std::string quoted(const fs::path& p) { return "\"" + path_text(p) + "\""; }

fs::path folder_of(const fs::path& p) { return p.parent_path().empty() ? fs::path(L".") : p.parent_path(); }

// A name beside the target that no other save picks at the same moment; CREATE_NEW catches the rest.
fs::path beside(const fs::path& target, const wchar_t* kind, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const unsigned long long mix = (GetTickCount64() * 2654435761ull) ^ (GetCurrentProcessId() * 40503ull) ^
                                   (0x9E3779B97F4A7C15ull * (counter++ + attempt + 1));
    wchar_t suffix[32];
    std::swprintf(suffix, 32, L".%08llx.%ls", mix & 0xFFFFFFFFull, kind);
    fs::path name = L".";
    name += target.filename();
    name += suffix;
    return target.parent_path() / name;
}

bool present(const fs::path& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Win32FileSystem : public FileSystem {
public:
    std::optional<std::string> write_atomic(const fs::path& p, std::string_view bytes) override {
        const DWORD attrs = GetFileAttributesW(p.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return quoted(p) + " is a folder.";
        const bool replacing = attrs != INVALID_FILE_ATTRIBUTES;
        const std::string kept = replacing ? " The old file is unchanged." : "";

        fs::path temp;
        UniqueFile file(INVALID_HANDLE_VALUE);
        DWORD err = ERROR_FILE_EXISTS;
        for (unsigned attempt = 0; attempt < 64 && err == ERROR_FILE_EXISTS; ++attempt) {
            temp = beside(p, L"tmp", attempt);
            file = UniqueFile(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                          nullptr));
            err = file.valid() ? ERROR_SUCCESS : GetLastError();
        }
        if (!file.valid()) return "Cannot create a file in " + quoted(folder_of(p)) + ": " + reason(err) + kept;

        auto abandon = [&](const std::string& what, DWORD code) {
            file.close();
            DeleteFileW(temp.c_str());
            return what + ": " + reason(code) + kept;
        };
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr))
                return abandon("Writing " + quoted(p) + " failed", GetLastError());
            if (written == 0) return abandon("Writing " + quoted(p) + " failed", ERROR_DISK_FULL);
            bytes.remove_prefix(written);
        }
        if (!FlushFileBuffers(file.get())) return abandon("Writing " + quoted(p) + " to disk failed", GetLastError());
        if (!file.close()) return abandon("Writing " + quoted(p) + " failed", GetLastError());

        if (replacing) {
            if (auto error = replace(p, temp)) {
                DeleteFileW(temp.c_str());
                return "Cannot replace " + quoted(p) + ": " + *error + kept;
            }
            return std::nullopt;
        }
        if (!MoveFileExW(temp.c_str(), p.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return abandon("Cannot create " + quoted(p), GetLastError());
        return std::nullopt;
    }

    std::optional<std::string> read_all(const fs::path& p, std::string& out) override {
        out.clear();
        const DWORD attrs = GetFileAttributesW(p.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return quoted(p) + " is a folder.";
        UniqueFile file(CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file.valid()) return "Cannot open " + quoted(p) + ": " + reason(GetLastError());
        const std::string too_large = quoted(p) + " is larger than 1 GB; it cannot be a recording.";
        LARGE_INTEGER size{};
        if (GetFileSizeEx(file.get(), &size)) {
            if (static_cast<unsigned long long>(size.QuadPart) > MAX_READ_BYTES) return too_large;
            out.resize(static_cast<std::size_t>(size.QuadPart));
        }
        std::size_t got = 0;
        for (;;) {
            char probe[1 << 12];
            // Past the expected size (the file may grow meanwhile) read in small steps.
            const bool past_end = got == out.size();
            char* into = past_end ? probe : out.data() + got;
            const DWORD room =
                past_end ? sizeof probe : static_cast<DWORD>(std::min<std::size_t>(out.size() - got, 1u << 30));
            DWORD n = 0;
            if (!ReadFile(file.get(), into, room, &n, nullptr)) {
                const DWORD code = GetLastError();
                out.clear();
                return "Reading " + quoted(p) + " failed: " + reason(code);
            }
            if (n == 0) break;
            if (past_end) out.append(probe, n);
            got += n;
            if (got > MAX_READ_BYTES) {
                out.clear();
                return too_large;
            }
        }
        out.resize(got);
        return std::nullopt;
    }

    bool create_directories(const fs::path& p) override {
        std::error_code ec;
        fs::create_directories(p, ec);
        return fs::is_directory(p, ec);
    }

    fs::path documents_folder() override {
        wchar_t* known = nullptr;
        fs::path found;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known)) && known) found = known;
        CoTaskMemFree(known);
        std::error_code ec;
        if (!found.empty() && fs::is_directory(found, ec)) return found;
        wchar_t profile[MAX_PATH];
        const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
        if (n > 0 && n < MAX_PATH && fs::is_directory(profile, ec)) return profile;
        return fs::current_path(ec);
    }

private:
    // ReplaceFileW with a backup name, since without one some of its failures leave the old
    // file deleted; with one, every failure can be undone. Returns the failure, if any.
    static std::optional<std::string> replace(const fs::path& target, const fs::path& temp) {
        fs::path backup = beside(target, L"bak", 0);
        for (unsigned attempt = 1; present(backup) && attempt < 64; ++attempt) backup = beside(target, L"bak", attempt);
        if (ReplaceFileW(target.c_str(), temp.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                         nullptr)) {
            DeleteFileW(backup.c_str());
            return std::nullopt;
        }
        const DWORD code = GetLastError();
        if (!present(target) && present(backup)) {
            // The old file was moved aside but the new one could not take its name: put it back.
            MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        } else if (code == ERROR_FILE_NOT_FOUND && !present(target) && !present(backup)) {
            // The target went away after it was looked at; the new file can simply take its name.
            if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return std::nullopt;
            return reason(GetLastError());
        }
        if (present(target)) DeleteFileW(backup.c_str());
        return reason(code);
    }
};

}  // namespace

std::unique_ptr<FileSystem> make_file_system() { return std::make_unique<Win32FileSystem>(); }

}  // namespace quorvel
