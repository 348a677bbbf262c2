// System DLLs come from the system folder with or without LOAD_LIBRARY_SEARCH_SYSTEM32, which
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

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheSearchFlag, SystemLibrary, ::testing::Bool());

TEST(SystemLibrary, EntryPointOfAMissingModuleOrFunctionIsNull) {
    using Fn = void(WINAPI*)();
    EXPECT_EQ(entry_point<Fn>(nullptr, "Sleep"), nullptr);
    EXPECT_EQ(entry_point<Fn>(GetModuleHandleW(L"kernel32.dll"), "QuorvelNoSuchFunction"), nullptr);
    EXPECT_NE(entry_point<Fn>(GetModuleHandleW(L"kernel32.dll"), "Sleep"), nullptr);
}

}  // namespace
}  // namespace quorvel
