#include "win/system_dll_win32.h"

#include <string>

namespace quorvel {

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

SetDefaultDllDirectoriesFn set_default_dll_directories() {
    static const auto fn =
        entry_point<SetDefaultDllDirectoriesFn>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    return fn;
}

}  // namespace

bool restrict_dll_search() {
    if (auto set_default = set_default_dll_directories(); set_default && set_default(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return true;
    SetDllDirectoryW(L"");
    return false;
}

HMODULE load_system_library(const wchar_t* name, bool search_flag) {
    if (search_flag) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The flag is refused as an invalid parameter where it is unknown: the full path does the same.
    std::wstring path(MAX_PATH, L'\0');
    const UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
    if (length == 0 || length >= path.size()) return nullptr;
    path.resize(length);
    path += L'\\';
    path += name;
    // The DLL's own dependencies are then looked for in its folder too.
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE load_system_library(const wchar_t* name) {
    return load_system_library(name, set_default_dll_directories() != nullptr);
}

}  // namespace quorvel
