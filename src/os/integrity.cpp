#include "os/integrity.h"

namespace quorvel {

const std::string* ElevationCheck::blocked(std::uint32_t pid) {
    if (pid == 0) return nullptr;
    auto found = cache_.find(pid);
    if (found == cache_.end()) {
        if (!own_) own_ = os_->integrity(os_->current_process()).value_or(INTEGRITY_MEDIUM);
        std::string name;
        if (pid != os_->current_process()) {
            const std::optional<std::uint32_t> level = os_->integrity(pid);
            if (!level || *level > *own_) {
                name = os_->process_name(pid);
                if (name.empty()) name = "a program run as administrator";
            }
        }
        found = cache_.emplace(pid, std::move(name)).first;
    }
    return found->second.empty() ? nullptr : &found->second;
}

std::string elevated_notice(const std::string& program) {
    return program + " runs as administrator: Windows blocks Quorvel there. Run Quorvel as administrator to "
                     "record or replay in " + program + ".";
}

}  // namespace quorvel
