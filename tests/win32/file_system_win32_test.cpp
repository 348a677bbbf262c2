#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "win/file_system.h"
#include "win/platform_win32.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::vector<fs::path> listing(const fs::path& dir) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

std::string awkward_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    s += "\r\n\n\r\x1A";  // a text-mode write or read would turn these
    s += std::string(300000, 'q');
    return s;
}

class Win32FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = make_file_system();
        dir_ = fs::temp_directory_path() / (L"quorvel-fs-" + std::to_wstring(GetTickCount64()) + L"-" +
                                            std::to_wstring(GetCurrentProcessId()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::unique_ptr<FileSystem> files_;
    fs::path dir_;
};

TEST_F(Win32FileSystemTest, WriteAtomicCreatesAFileWithExactlyTheBytes) {
    const fs::path target = dir_ / L"new.json";
    EXPECT_EQ(files_->write_atomic(target, awkward_bytes()), std::nullopt);
    EXPECT_EQ(slurp(target), awkward_bytes());
    EXPECT_EQ(listing(dir_), std::vector<fs::path>{L"new.json"});
}

TEST_F(Win32FileSystemTest, WriteAtomicReplacesAnExistingFileAndLeavesNothingElse) {
    const fs::path target = dir_ / L"take.json";
    put_file(target, std::string(100000, 'o'));
    EXPECT_EQ(files_->write_atomic(target, "short"), std::nullopt);
    EXPECT_EQ(slurp(target), "short");
    EXPECT_EQ(files_->write_atomic(target, ""), std::nullopt);
    EXPECT_EQ(slurp(target), "");
    EXPECT_EQ(listing(dir_), std::vector<fs::path>{L"take.json"});
}

TEST_F(Win32FileSystemTest, UnicodeFileNamesAreWrittenAndReadBack) {
    const fs::path target = dir_ / L"Aufnahme-\u00FC-\u2713.json";
    EXPECT_EQ(files_->write_atomic(target, "{\"events\": []}"), std::nullopt);
    EXPECT_EQ(files_->write_atomic(target, awkward_bytes()), std::nullopt);
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    std::string back;
    EXPECT_EQ(files_->read_all(target, back), std::nullopt);
    EXPECT_EQ(back, awkward_bytes());
    EXPECT_EQ(listing(dir_), std::vector<fs::path>{target.filename()});
}

TEST_F(Win32FileSystemTest, FailedSavesLeaveTheOldFileByteForByte) {
    const fs::path folder_target = dir_ / L"folder-\u2713.json";
    fs::create_directories(folder_target);
    auto error = files_->write_atomic(folder_target, "{}");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "\"" + path_text(folder_target) + "\" is a folder.");
    EXPECT_TRUE(fs::is_directory(folder_target));

    error = files_->write_atomic(dir_ / L"gone" / L"a.json", "{}");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("Cannot create a file in \"" + path_text(dir_ / L"gone") + "\": ", 0), 0u) << *error;

    // The replace itself fails: another program holds the file open without sharing it, or
    // the file is marked read-only.
    const fs::path target = dir_ / L"held-\u00FC.json";
    put_file(target, awkward_bytes());
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    error = files_->write_atomic(target, "new bytes");
    CloseHandle(held);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("Cannot replace \"" + path_text(target) + "\": ", 0), 0u) << *error;
    EXPECT_NE(error->find("The old file is unchanged."), std::string::npos) << *error;
    EXPECT_EQ(slurp(target), awkward_bytes());

    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    error = files_->write_atomic(target, "new bytes");
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("Cannot replace \"" + path_text(target) + "\": ", 0), 0u) << *error;
    EXPECT_EQ(slurp(target), awkward_bytes());

    std::vector<fs::path> want = {folder_target.filename(), target.filename()};
    std::vector<fs::path> got = listing(dir_);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

TEST_F(Win32FileSystemTest, ReadAllFailsOnMissingFilesAndFoldersNamingThem) {
    std::string out = "left over";
    const auto missing = files_->read_all(dir_ / L"none-\u2713.json", out);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->rfind("Cannot open \"" + path_text(dir_ / L"none-\u2713.json") + "\": ", 0), 0u) << *missing;
    EXPECT_EQ(out, "");
    const auto folder = files_->read_all(dir_, out);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, "\"" + path_text(dir_) + "\" is a folder.");
}

TEST_F(Win32FileSystemTest, CreateDirectoriesMakesParentsAndAcceptsExistingOnes) {
    EXPECT_TRUE(files_->create_directories(dir_ / L"a" / L"\u00FC" / L"recordings"));
    EXPECT_TRUE(fs::is_directory(dir_ / L"a" / L"\u00FC" / L"recordings"));
    EXPECT_TRUE(files_->create_directories(dir_ / L"a"));
    put_file(dir_ / L"file", "x");
    EXPECT_FALSE(files_->create_directories(dir_ / L"file" / L"recordings"));
}

TEST_F(Win32FileSystemTest, DocumentsFolderIsAnExistingFolder) {
    EXPECT_TRUE(fs::is_directory(files_->documents_folder()));
}

}  // namespace
}  // namespace quorvel
