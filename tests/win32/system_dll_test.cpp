// System DLLs come from the system folder only, with or without LOAD_LIBRARY_SEARCH_SYSTEM32, which
// Windows 7 without KB2533623 refuses.
#include "win/system_dll_win32.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace quorvel {
namespace {

std::wstring lower(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring system_folder() {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    return lower(std::wstring(path, length));
}

std::wstring module_path(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return lower(std::wstring(path, length));
}

class SystemLibrary : public ::testing::TestWithParam<bool> {};

TEST_P(SystemLibrary, LoadsFromTheSystemFolderOnly) {
    // winmm is not a known DLL, so a search that reached the program's folder could find another one.
    HMODULE winmm = load_system_library(L"winmm.dll", GetParam());
    ASSERT_NE(winmm, nullptr);
    EXPECT_EQ(module_path(winmm), system_folder() + L"\\winmm.dll");
    EXPECT_NE(GetProcAddress(winmm, "timeBeginPeriod"), nullptr);
    FreeLibrary(winmm);
}

TEST_P(SystemLibrary, AMissingDllIsNull) {
    EXPECT_EQ(load_system_library(L"quorvel-no-such-library.dll", GetParam()), nullptr);
}

// A DLL planted in the current directory, which an ordinary search would find (and Wine 8 finds even
// with LOAD_LIBRARY_SEARCH_SYSTEM32 alone).
TEST_P(SystemLibrary, NeverLoadsADllFromTheCurrentDirectory) {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"quorvel-dll-plant";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring planted = folder + L"\\quorvel_planted.dll";
    ASSERT_TRUE(CopyFileW((system_folder() + L"\\winmm.dll").c_str(), planted.c_str(), FALSE));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));

    HMODULE ordinary = LoadLibraryExW(L"quorvel_planted.dll", nullptr, 0);
    HMODULE loaded = load_system_library(L"quorvel_planted.dll", GetParam());
    SetCurrentDirectoryW(previous);
    EXPECT_NE(ordinary, nullptr) << "the plant is not found by an ordinary search, so this shows nothing";
    EXPECT_EQ(loaded, nullptr);
    if (ordinary) FreeLibrary(ordinary);
    if (loaded) FreeLibrary(loaded);
    DeleteFileW(planted.c_str());
    RemoveDirectoryW(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheSearchFlag, SystemLibrary, ::testing::Bool());

TEST(SystemLibrary, EntryPointOfAMissingModuleOrFunctionIsNull) {
    using Fn = void(WINAPI*)();
    EXPECT_EQ(entry_point<Fn>(nullptr, "Sleep"), nullptr);
    EXPECT_EQ(entry_point<Fn>(GetModuleHandleW(L"kernel32.dll"), "QuorvelNoSuchFunction"), nullptr);
    EXPECT_NE(entry_point<Fn>(GetModuleHandleW(L"kernel32.dll"), "Sleep"), nullptr);
}

}  // namespace
}  // namespace quorvel
