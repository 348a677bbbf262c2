#pragma once
// What both file systems say and do alike: the texts of their messages, the names of a save's
// side files and the loop that reads a whole file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::files {

// The longest name one folder entry may have on the file systems the program meets (NTFS and
// FAT count UTF-16 units, most Unix ones bytes; both allow 255).
inline constexpr std::size_t NAME_MAX_UNITS = 255;

std::string quoted(std::string_view path);
std::string is_a_folder(std::string_view path);
std::string too_large(std::string_view path);
std::string name_too_long(std::string_view path, std::string_view units);
std::string path_too_long(std::string_view path, std::string_view reason);
// Windows takes these names for devices, whatever their case and extension: "aux.json" opens the serial
// port AUX, "CON" the console. The device a file name stands for ("AUX", "COM¹"), or nothing for a
// name that can be a file's. Only the last part of the path counts.
std::optional<std::string> reserved_device(std::string_view path);
std::string is_a_device(std::string_view path, std::string_view device);
// What opened at the path is a device, a pipe or a socket: no recording, and reading it may never end.
std::string not_a_file(std::string_view path);
// Added to a failed save's message when the target existed before.
inline constexpr std::string_view OLD_FILE_KEPT = " The old file is unchanged.";

// Names beside the target of a save, as short as a name can usefully be and the same length
// whatever the target's name, so that a target whose name or path is near the limit can still
// be saved. The temporary name is new on every attempt; creating it exclusively catches the
// rare collision. The backup name is the same for every save of one target, so a backup that
// could not be deleted is reused by the next save instead of leaving another one beside it.
std::string temp_name(unsigned attempt);
std::string backup_name(std::string_view target_name);

// Reads a whole file through read_some, which fills up to room bytes at into and sets got
// (0 at the end), or returns the reason it failed. expected_size is the size the file had when
// it was opened, when known; the file may still grow or shrink meanwhile.
using ReadSome = std::function<std::optional<std::string>(char* into, std::size_t room, std::size_t& got)>;
std::optional<std::string> read_whole(std::string_view path, std::optional<std::uint64_t> expected_size,
                                      const ReadSome& read_some, std::string& out);

}  // namespace quorvel::files
