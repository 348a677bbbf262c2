#pragma once
// Whole-file reads and saves for the recording commands, and the little path handling the
// controller needs. Paths are UTF-8 text outside the file systems, so that nothing in the exe
// needs std::filesystem. The Windows side is Win32FileSystem (file_system_win32.h);
// StdFileSystem is the portable one, used by the native build and its tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Replaces p with exactly these bytes, or leaves whatever p held before untouched. Returns
    // nothing on success, else a text for the save error box, after its first line.
    virtual std::optional<std::string> write_atomic(const std::string& p, std::string_view bytes) = 0;
    // The whole file in out (with READ_SLACK bytes of room after it); nothing on success, else a text
    // for the load error box, after its first line.
    virtual std::optional<std::string> read_all(const std::string& p, std::string& out) = 0;
    virtual bool create_directories(const std::string& p) = 0;  // true when it exists afterwards
    virtual std::string documents_folder() = 0;                  // fallback start folder
    // name inside folder, and the last part of a path, by this system's separators.
    virtual std::string join(std::string_view folder, std::string_view name) = 0;
    virtual std::string base_name(std::string_view p) = 0;
};

// read_all leaves room for this many bytes past what it read, so that a parser that needs a few
// bytes of padding can work on the text where it lies instead of on a copy.
inline constexpr std::size_t READ_SLACK = 16;

// No recording comes near this; a bigger file was picked by mistake and would only eat memory.
inline constexpr std::uintmax_t MAX_READ_BYTES = std::uintmax_t{1} << 30;

// std::filesystem with POSIX-style file descriptors: write a temporary file beside the
// target, flush it to disk, then rename it over the target.
class StdFileSystem : public FileSystem {
public:
    std::optional<std::string> write_atomic(const std::string& p, std::string_view bytes) override;
    std::optional<std::string> read_all(const std::string& p, std::string& out) override;
    bool create_directories(const std::string& p) override;
    std::string documents_folder() override;
    std::string join(std::string_view folder, std::string_view name) override;
    std::string base_name(std::string_view p) override;

protected:
    // The two steps where a full or failing disk shows, kept apart so that tests can make them
    // fail. Each returns 0 or an errno value.
    virtual int _write_all(int fd, std::string_view bytes);
    virtual int _flush(int fd);
};

}  // namespace quorvel
