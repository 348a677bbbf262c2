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
        std::lock_guard lock(m_);
        return foreground_;
    }
    std::uint32_t process_at(Point pt) override {
        std::lock_guard lock(m_);
        return at_ ? at_(pt) : 0;
    }
    std::optional<std::uint32_t> integrity(std::uint32_t pid) override {
        std::lock_guard lock(m_);
        ++reads_;
        auto found = levels_.find(pid);
        if (found == levels_.end()) return INTEGRITY_MEDIUM;
        return found->second;
    }
    std::string process_name(std::uint32_t pid) override {
        std::lock_guard lock(m_);
        auto found = names_.find(pid);
        return found == names_.end() ? std::string() : found->second;
    }

    // A process at `level`, or one whose token cannot be read (nothing).
    void add(std::uint32_t pid, std::optional<std::uint32_t> level, std::string name) {
        std::lock_guard lock(m_);
        levels_[pid] = level;
        names_[pid] = std::move(name);
    }
    void set_foreground(std::uint32_t pid) {
        std::lock_guard lock(m_);
        foreground_ = pid;
    }
    void set_owner_at(std::function<std::uint32_t(Point)> at) {
        std::lock_guard lock(m_);
        at_ = std::move(at);
    }
    int token_reads() const {
        std::lock_guard lock(m_);
        return reads_;
    }

private:
    mutable std::mutex m_;
    std::map<std::uint32_t, std::optional<std::uint32_t>> levels_;
    std::map<std::uint32_t, std::string> names_;
    std::uint32_t foreground_ = 0;
    std::function<std::uint32_t(Point)> at_;
    int reads_ = 0;
};

}  // namespace quorvel
