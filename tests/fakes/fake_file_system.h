#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os/file_system.h"

namespace quorvel {

// Files held in memory under '/'-separated paths; saves can be told to fail, folders to be
// uncreatable. Reads and writes run on the caller's thread (the file worker's) and can be held there.
class FakeFileSystem final : public FileSystem {
public:
    std::optional<std::string> write_atomic(const std::string& p, std::string_view bytes) override {
        if (on_write) on_write();
        if (fail_writes) return std::string("The disk is full.");
        files[p] = std::string(bytes);
        return std::nullopt;
    }
    std::optional<std::string> read_all(const std::string& p, std::string& out) override {
        if (on_read) on_read();
        auto it = files.find(p);
        if (it == files.end()) return std::string("The file does not exist.");
        out = it->second;
        return std::nullopt;
    }
    bool create_directories(const std::string& p) override {
        created.push_back(p);
        return !folders_fail;
    }
    std::string documents_folder() override { return "/home/user/Documents"; }
    std::string join(std::string_view folder, std::string_view name) override {
        return std::string(folder) + "/" + std::string(name);
    }
    // Split at either slash, as Windows does, so that a drive's root ("C:\x.json") can be told apart.
    std::string base_name(std::string_view p) override { return std::string(p.substr(p.find_last_of("/\\") + 1)); }

    std::function<void()> on_read;   // before a read, on the reading thread
    std::function<void()> on_write;  // before a write, on the writing thread
    std::map<std::string, std::string> files;
    std::vector<std::string> created;
    bool fail_writes = false;
    bool folders_fail = false;
};

}  // namespace quorvel
