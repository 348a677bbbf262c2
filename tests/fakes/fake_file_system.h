#pragma once
#include <map>
#include <string>

#include "win/file_system.h"

namespace quorvel {

// Files held in memory; saves can be told to fail, folders to be uncreatable.
class FakeFileSystem final : public FileSystem {
public:
    std::optional<std::string> write_atomic(const std::filesystem::path& p, std::string_view bytes) override {
        if (fail_writes) return std::string("The disk is full.");
        files[p] = std::string(bytes);
        return std::nullopt;
    }
    std::optional<std::string> read_all(const std::filesystem::path& p, std::string& out) override {
        auto it = files.find(p);
        if (it == files.end()) return std::string("The file does not exist.");
        out = it->second;
        return std::nullopt;
    }
    bool create_directories(const std::filesystem::path& p) override {
        created.push_back(p);
        return !folders_fail;
    }
    std::filesystem::path documents_folder() override { return "/home/user/Documents"; }

    std::map<std::filesystem::path, std::string> files;
    std::vector<std::filesystem::path> created;
    bool fail_writes = false;
    bool folders_fail = false;
};

}  // namespace quorvel
