#include "os/integrity.h"

namespace quorvel {

const std::string* ElevationCheck::blocked(std::uint32_t pid) {
    if (pid == 0) return nullptr;
    auto found = _cache.find(pid);
    if (found == _cache.end()) {
        if (!_own) _own = _os->integrity(_os->current_process()).value_or(INTEGRITY_MEDIUM);
        std::string name;
        if (pid != _os->current_process()) {
            const std::optional<std::uint32_t> level = _os->integrity(pid);
            if (!level || *level > *_own) {
                name = _os->process_name(pid);
                if (name.empty()) name = UNNAMED_PROGRAM;
            }
        }
        found = _cache.emplace(pid, std::move(name)).first;
    }
    return found->second.empty() ? nullptr : &found->second;
}

std::string elevated_notice(const std::string& program) {
    // Said both of the program in front and of one under a replayed press, so it names no place.
    if (program == UNNAMED_PROGRAM)
        return "Windows blocks Quorvel in a program run as administrator. Run Quorvel as administrator to "
               "record or replay in it.";
    return program + " runs as administrator: Windows blocks Quorvel there. Run Quorvel as administrator to "
                     "record or replay in " + program + ".";
}

}  // namespace quorvel
