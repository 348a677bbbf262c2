#pragma once
// What a process's access token says of it: its user, its integrity level.
#include <windows.h>

#include <vector>

#include "win/unique_handle_win32.h"

namespace quorvel {

// GetTokenInformation's answer for `process`'s token, as its bytes; empty when the token cannot be
// read, as an elevated program's usually cannot from below.
inline std::vector<unsigned char> token_information(HANDLE process, TOKEN_INFORMATION_CLASS what) {
    HANDLE raw_token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw_token)) return {};
    UniqueHandle token(raw_token);
    DWORD size = 0;
    GetTokenInformation(token.get(), what, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), what, buffer.data(), size, &size)) return {};
    return buffer;
}

}  // namespace quorvel
