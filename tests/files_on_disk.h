#pragma once
// Reading and writing real files behind a file system's back, for the tests of both file systems.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quorvel {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void put_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

}  // namespace quorvel
