#pragma once
// IntegrityOs for native tests: processes with levels and names the test gives, windows owned by
// whichever process the test says is in front or under a point, and a count of token reads.
#include <functional>
#include <map>
#include <mutex>

#include "os/integrity.h"

namespace quorvel {

class FakeIntegrityOs final : public IntegrityOs {
public:
    static constexpr std::uint32_t SELF = 10;

    std::uint32_t current_process() override { return SELF; }
    std::uint32_t foreground_process() override {
        std::lock_guard lock(_m);
        return _foreground;
    }
    std::uint32_t process_at(Point pt) override {
        std::lock_guard lock(_m);
        return _at ? _at(pt) : 0;
    }
    std::optional<std::uint32_t> integrity(std::uint32_t pid) override {
        std::lock_guard lock(_m);
        ++_reads;
        auto found = _levels.find(pid);
        if (found == _levels.end()) return INTEGRITY_MEDIUM;
        return found->second;
    }
    std::string process_name(std::uint32_t pid) override {
        std::lock_guard lock(_m);
        auto found = _names.find(pid);
        return found == _names.end() ? std::string() : found->second;
    }

    // A process at `level`, or one whose token cannot be read (nothing).
    void add(std::uint32_t pid, std::optional<std::uint32_t> level, std::string name) {
        std::lock_guard lock(_m);
        _levels[pid] = level;
        _names[pid] = std::move(name);
    }
    void set_foreground(std::uint32_t pid) {
        std::lock_guard lock(_m);
        _foreground = pid;
    }
    void set_owner_at(std::function<std::uint32_t(Point)> at) {
        std::lock_guard lock(_m);
        _at = std::move(at);
    }
    int token_reads() const {
        std::lock_guard lock(_m);
        return _reads;
    }

private:
    mutable std::mutex _m;
    std::map<std::uint32_t, std::optional<std::uint32_t>> _levels;
    std::map<std::uint32_t, std::string> _names;
    std::uint32_t _foreground = 0;
    std::function<std::uint32_t(Point)> _at;
    int _reads = 0;
};

}  // namespace quorvel
