#pragma once
// Whole-file reads and saves for the recording commands. The Windows side is made by
// make_file_system() (file_system_win32.cpp); StdFileSystem is the portable one, used by the
// native build and its tests.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Replaces p with exactly these bytes, or leaves whatever p held before untouched. Returns
    // nothing on success, else a text for "Could not save that file.\n\n%s".
    virtual std::optional<std::string> write_atomic(const std::filesystem::path& p, std::string_view bytes) = 0;
    // The whole file in out; nothing on success, else a text for "Could not load that file.\n\n%s".
    virtual std::optional<std::string> read_all(const std::filesystem::path& p, std::string& out) = 0;
    virtual bool create_directories(const std::filesystem::path& p) = 0;  // true when it exists afterwards
    virtual std::filesystem::path documents_folder() = 0;                  // fallback start folder
};

// No recording comes near this; a bigger file was picked by mistake and would only eat memory.
inline constexpr std::uintmax_t MAX_READ_BYTES = std::uintmax_t{1} << 30;

// A path as UTF-8 text for messages, on every platform.
std::string path_text(const std::filesystem::path& p);

// std::filesystem with POSIX-style file descriptors: write a temporary file beside the
// target, flush it to disk, then rename it over the target.
class StdFileSystem : public FileSystem {
public:
    std::optional<std::string> write_atomic(const std::filesystem::path& p, std::string_view bytes) override;
    std::optional<std::string> read_all(const std::filesystem::path& p, std::string& out) override;
    bool create_directories(const std::filesystem::path& p) override;
    std::filesystem::path documents_folder() override;

protected:
    // The two steps where a full or failing disk shows, kept apart so that tests can make them
    // fail. Each returns 0 or an errno value.
    virtual int _write_all(int fd, std::string_view bytes);
    virtual int _flush(int fd);
};

}  // namespace quorvel
