#pragma once
// Which programs Windows keeps our input from. UIPI drops synthetic input aimed at a window of a
// higher integrity level than ours (a program run as administrator, when we are not), and neither
// SendInput's result nor GetLastError shows it; the low-level hook and GetAsyncKeyState are blind
// while such a window is in front. The real side is integrity_win32.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "os/os.h"

namespace quorvel {

// A process's mandatory integrity level, as the RID of its token's label (SECURITY_MANDATORY_*).
inline constexpr std::uint32_t INTEGRITY_MEDIUM = 0x2000;
inline constexpr std::uint32_t INTEGRITY_HIGH = 0x3000;

class IntegrityOs {
public:
    virtual ~IntegrityOs() = default;
    virtual std::uint32_t current_process() = 0;     // GetCurrentProcessId
    virtual std::uint32_t foreground_process() = 0;  // owner of GetForegroundWindow; 0 for none
    virtual std::uint32_t process_at(Point pt) = 0;  // owner of WindowFromPoint; 0 for none
    // The level of the process's token; nothing when its token cannot be read, which for a process
    // that owns a window on our desktop means it runs above us.
    virtual std::optional<std::uint32_t> integrity(std::uint32_t pid) = 0;
    virtual std::string process_name(std::uint32_t pid) = 0;  // its exe's base name, UTF-8; "" if unknown
};

// Answers "does Windows keep our input from this process, and what is it called" once per process:
// a window's owner is a few cheap calls, but its token and name are not, and they do not change.
// One per thread; forget() when a recording or playback starts, as process ids get reused.
class ElevationCheck {
public:
    explicit ElevationCheck(IntegrityOs* os) : _os(os) {}

    // The name of the program that owns the window in front, or under `pt`, when it runs above us.
    const std::string* blocked_foreground() { return _os ? blocked(_os->foreground_process()) : nullptr; }
    const std::string* blocked_at(Point pt) { return _os ? blocked(_os->process_at(pt)) : nullptr; }
    const std::string* blocked(std::uint32_t pid);
    void forget() { _cache.clear(); }
    bool enabled() const { return _os != nullptr; }

private:
    IntegrityOs* _os;
    std::optional<std::uint32_t> _own;
    // pid -> the program's name when it is above us, "" when it is not.
    std::unordered_map<std::uint32_t, std::string> _cache;
};

// What stands for a program whose name cannot be read.
inline constexpr char UNNAMED_PROGRAM[] = "a program run as administrator";

// What the window says while such a program is in front, and what the player says when it stops
// before a press that Windows would drop.
std::string elevated_notice(const std::string& program);

}  // namespace quorvel
