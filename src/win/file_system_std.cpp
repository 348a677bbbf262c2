#include "win/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorvel {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int open_file(const fs::path& p, int flags, int mode = 0) { return ::_wopen(p.c_str(), flags | _O_BINARY, mode); }
long long write_some(int fd, const char* data, std::size_t n) {
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
long long read_some(int fd, char* data, std::size_t n) {
    return ::_read(fd, data, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
int close_file(int fd) { return ::_close(fd); }
int sync_file(int fd) { return ::_commit(fd); }
constexpr int CREATE_NEW_FLAGS = _O_WRONLY | _O_CREAT | _O_EXCL;
constexpr int NEW_FILE_MODE = _S_IREAD | _S_IWRITE;
#else
int open_file(const fs::path& p, int flags, int mode = 0) { return ::open(p.c_str(), flags | O_CLOEXEC, mode); }
long long write_some(int fd, const char* data, std::size_t n) { return ::write(fd, data, n); }
long long read_some(int fd, char* data, std::size_t n) { return ::read(fd, data, n); }
int close_file(int fd) { return ::close(fd); }
int sync_file(int fd) { return ::fsync(fd); }
constexpr int CREATE_NEW_FLAGS = O_WRONLY | O_CREAT | O_EXCL;
constexpr int NEW_FILE_MODE = 0666;
#endif

std::string reason(int err) { return std::generic_category().message(err); }

std::string quoted(const fs::path& p) { return "\"" + path_text(p) + "\""; }

// A name beside the target that no other save picks at the same moment; O_EXCL catches the rest.
fs::path temp_beside(const fs::path& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long mix = (tick ^ (0x9E3779B97F4A7C15ull * (counter++ + attempt + 1))) & 0xFFFFFFFFull;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08llx.tmp", mix);
    fs::path name = target.filename();
    name += suffix;
    return target.parent_path() / (fs::path(".") += name);
}

}  // namespace

std::string path_text(const fs::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
}

std::optional<std::string> StdFileSystem::write_atomic(const fs::path& p, std::string_view bytes) {
    std::error_code ec;
    const fs::file_status old = fs::status(p, ec);
    if (fs::is_directory(old)) return quoted(p) + " is a folder.";
    const bool replacing = fs::exists(old);
    const std::string kept = replacing ? " The old file is unchanged." : "";

    fs::path temp;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temp = temp_beside(p, attempt);
        fd = open_file(temp, CREATE_NEW_FLAGS, NEW_FILE_MODE);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
        return "Cannot create a file in " + quoted(folder) + ": " + reason(errno) + "." + kept;
    }
#ifndef _WIN32
    // The new file takes the place of the old one, so it keeps the old one's permissions.
    struct stat st;
    if (replacing && ::stat(p.c_str(), &st) == 0) (void)::fchmod(fd, st.st_mode & 07777);
#endif

    auto abandon = [&](std::string what, int err) {
        if (fd >= 0) close_file(fd);
        std::error_code ignored;
        fs::remove(temp, ignored);
        return what + ": " + reason(err) + "." + kept;
    };
    if (int err = _write_all(fd, bytes)) return abandon("Writing " + quoted(p) + " failed", err);
    if (int err = _flush(fd)) return abandon("Writing " + quoted(p) + " to disk failed", err);
    const int closed = close_file(fd);
    fd = -1;
    if (closed != 0) return abandon("Writing " + quoted(p) + " failed", errno);

    fs::rename(temp, p, ec);
    if (ec) return abandon("Cannot replace " + quoted(p), ec.value());
#ifndef _WIN32
    // The rename itself only lasts once the folder's entry is on disk too.
    const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    const int dir = open_file(folder, O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        (void)::fsync(dir);
        close_file(dir);
    }
#endif
    return std::nullopt;
}

int StdFileSystem::_write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const long long n = write_some(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int StdFileSystem::_flush(int fd) { return sync_file(fd) == 0 ? 0 : errno; }

std::optional<std::string> StdFileSystem::read_all(const fs::path& p, std::string& out) {
    out.clear();
    std::error_code ec;
    if (fs::is_directory(p, ec)) return quoted(p) + " is a folder.";
    const int fd = open_file(p, O_RDONLY);
    if (fd < 0) return "Cannot open " + quoted(p) + ": " + reason(errno) + ".";
    const std::uintmax_t size = fs::file_size(p, ec);
    // Straight into the string: a recording may be tens of megabytes.
    const auto too_large = [&] {
        close_file(fd);
        out.clear();
        return quoted(p) + " is larger than 1 GB; it cannot be a recording.";
    };
    if (!ec && size > MAX_READ_BYTES) return too_large();
    out.resize(ec ? 0 : static_cast<std::size_t>(size));
    std::size_t got = 0;
    for (;;) {
        char probe[1 << 12];
        // Past the expected size (the file may grow meanwhile) read in small steps.
        const bool past_end = got == out.size();
        char* into = past_end ? probe : out.data() + got;
        const std::size_t room = past_end ? sizeof probe : out.size() - got;
        const long long n = read_some(fd, into, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            close_file(fd);
            out.clear();
            return "Reading " + quoted(p) + " failed: " + reason(err) + ".";
        }
        if (n == 0) break;
        if (past_end) out.append(probe, static_cast<std::size_t>(n));
        got += static_cast<std::size_t>(n);
        if (got > MAX_READ_BYTES) return too_large();
    }
    out.resize(got);
    close_file(fd);
    return std::nullopt;
}

bool StdFileSystem::create_directories(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

fs::path StdFileSystem::documents_folder() {
#ifdef _WIN32
    const char* home = std::getenv("USERPROFILE");
#else
    const char* home = std::getenv("HOME");
#endif
    std::error_code ec;
    if (home && *home) {
        const fs::path documents = fs::path(home) / "Documents";
        if (fs::is_directory(documents, ec)) return documents;
        if (fs::is_directory(home, ec)) return home;
    }
    return fs::current_path(ec);
}

}  // namespace quorvel
