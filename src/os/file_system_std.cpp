#include "os/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "os/file_system_shared.h"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int open_file(const fs::path& p, int flags, int mode = 0) { return ::_wopen(p.c_str(), flags | _O_BINARY, mode); }
long long write_some(int fd, const char* data, std::size_t n) {
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
long long read_from(int fd, char* data, std::size_t n) {
    return ::_read(fd, data, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
int close_file(int fd) { return ::_close(fd); }
int sync_file(int fd) { return ::_commit(fd); }
bool regular_file(int fd) {
    struct _stat64 st;
    return ::_fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}
constexpr int READ_FLAGS = _O_RDONLY;
constexpr int CREATE_NEW_FLAGS = _O_WRONLY | _O_CREAT | _O_EXCL;
constexpr int NEW_FILE_MODE = _S_IREAD | _S_IWRITE;
#else
int open_file(const fs::path& p, int flags, int mode = 0) { return ::open(p.c_str(), flags | O_CLOEXEC, mode); }
long long write_some(int fd, const char* data, std::size_t n) { return ::write(fd, data, n); }
long long read_from(int fd, char* data, std::size_t n) { return ::read(fd, data, n); }
int close_file(int fd) { return ::close(fd); }
int sync_file(int fd) { return ::fsync(fd); }
bool regular_file(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
// Opening a FIFO to read waits for a writer, and a device may never answer: without blocking, the
// open returns, and what is not a regular file is refused before any read.
constexpr int READ_FLAGS = O_RDONLY | O_NONBLOCK;
constexpr int CREATE_NEW_FLAGS = O_WRONLY | O_CREAT | O_EXCL;
constexpr int NEW_FILE_MODE = 0666;
#endif

std::string reason(int err) { return std::generic_category().message(err) + "."; }

// The program's paths are UTF-8 text on every platform.
fs::path to_path(std::string_view text) {
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string to_text(const fs::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
}

fs::path folder_of(const fs::path& p) { return p.parent_path().empty() ? fs::path(".") : p.parent_path(); }

// Windows's device names are devices only there.
std::optional<std::string> refused_as_device([[maybe_unused]] const std::string& text) {
#ifdef _WIN32
    if (auto device = files::reserved_device(text)) return files::is_a_device(text, *device);
#endif
    return std::nullopt;
}

}  // namespace

std::optional<std::string> StdFileSystem::write_atomic(const std::string& text, std::string_view bytes) {
    if (auto refused = refused_as_device(text)) return refused;
    const fs::path p = to_path(text);
#ifdef _WIN32
    const std::size_t name_units = p.filename().wstring().size();
    const char* const units = "characters";
#else
    const std::size_t name_units = to_text(p.filename()).size();
    const char* const units = "bytes";
#endif
    if (name_units > files::NAME_MAX_UNITS) return files::name_too_long(text, units);
    std::error_code ec;
    const fs::file_status old = fs::status(p, ec);
    if (fs::is_directory(old)) return files::is_a_folder(text);
    // A rename over a device or a FIFO would put the file in its place.
    if (fs::exists(old) && !fs::is_regular_file(old)) return files::not_a_file(text);
    const bool replacing = fs::exists(old);
    const std::string kept(replacing ? files::OLD_FILE_KEPT : "");

    const fs::path folder = folder_of(p);
    fs::path temp;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temp = folder / files::temp_name(attempt);
        fd = open_file(temp, CREATE_NEW_FLAGS, NEW_FILE_MODE);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENAMETOOLONG) return files::path_too_long(text, reason(err)) + kept;
        return "Cannot create a file in " + files::quoted(to_text(folder)) + ": " + reason(err) + kept;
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
        return what + ": " + reason(err) + kept;
    };
    const std::string target = files::quoted(text);
    if (int err = _write_all(fd, bytes)) return abandon("Writing " + target + " failed", err);
    if (int err = _flush(fd)) return abandon("Writing " + target + " to disk failed", err);
    const int closed = close_file(fd);
    fd = -1;
    if (closed != 0) return abandon("Writing " + target + " failed", errno);

    fs::rename(temp, p, ec);
    if (ec) return abandon("Cannot replace " + target, ec.value());
#ifndef _WIN32
    // The rename itself only lasts once the folder's entry is on disk too.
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

std::optional<std::string> StdFileSystem::read_all(const std::string& text, std::string& out) {
    out.clear();
    if (auto refused = refused_as_device(text)) return refused;
    const fs::path p = to_path(text);
    std::error_code ec;
    if (fs::is_directory(p, ec)) return files::is_a_folder(text);
    const int fd = open_file(p, READ_FLAGS);
    if (fd < 0) return "Cannot open " + files::quoted(text) + ": " + reason(errno);
    if (!regular_file(fd)) {
        close_file(fd);
        return files::not_a_file(text);
    }
    const std::uintmax_t size = fs::file_size(p, ec);
    auto read_some = [fd](char* into, std::size_t room, std::size_t& got) -> std::optional<std::string> {
        for (;;) {
            const long long n = read_from(fd, into, room);
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return std::nullopt;
            }
            if (errno != EINTR) return reason(errno);
        }
    };
    auto error = files::read_whole(text, ec ? std::nullopt : std::optional<std::uint64_t>(size), read_some, out);
    close_file(fd);
    return error;
}

bool StdFileSystem::create_directories(const std::string& text) {
    const fs::path p = to_path(text);
    std::error_code ec;
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

std::string StdFileSystem::documents_folder() {
#ifdef _WIN32
    const char* home = std::getenv("USERPROFILE");
#else
    const char* home = std::getenv("HOME");
#endif
    std::error_code ec;
    if (home && *home) {
        const fs::path documents = fs::path(home) / "Documents";
        if (fs::is_directory(documents, ec)) return to_text(documents);
        if (fs::is_directory(home, ec)) return to_text(home);
    }
    return to_text(fs::current_path(ec));
}

std::string StdFileSystem::join(std::string_view folder, std::string_view name) {
    return to_text(to_path(folder) / to_path(name));
}

std::string StdFileSystem::base_name(std::string_view p) { return to_text(to_path(p).filename()); }

}  // namespace quorvel
