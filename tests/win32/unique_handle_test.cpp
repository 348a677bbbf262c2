// The one owner of system handles: each handle is closed exactly once, whichever way it goes.
#include "win/unique_handle_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <utility>

namespace quorvel {
namespace {

bool is_open(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

HANDLE new_event() { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }

TEST(UniqueHandle, ClosesItsHandleOnceWhereverAMoveTookIt) {
    const HANDLE raw = new_event();
    ASSERT_TRUE(is_open(raw));
    {
        UniqueHandle first(raw);
        UniqueHandle second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), raw);
        UniqueHandle third;
        third = std::move(second);
        EXPECT_FALSE(second);
        EXPECT_TRUE(is_open(raw));
    }
    EXPECT_FALSE(is_open(raw));
}

TEST(UniqueHandle, ANewHandleClosesTheOneItReplaces) {
    const HANDLE a = new_event();
    const HANDLE b = new_event();
    UniqueHandle owner(a);
    owner = UniqueHandle(b);
    EXPECT_FALSE(is_open(a));
    EXPECT_TRUE(is_open(b));
    owner.reset();
    EXPECT_FALSE(is_open(b));
}

TEST(UniqueHandle, BothFailureValuesMeanNoHandle) {
    for (HANDLE none : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        UniqueHandle owner(none);
        EXPECT_FALSE(owner);
    }
    // A failed CreateFile leaves nothing to close, and the reason stays readable.
    UniqueHandle file(CreateFileW(L"Z:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    const DWORD reason = GetLastError();
    EXPECT_FALSE(file);
    file.reset();
    EXPECT_EQ(GetLastError(), reason);
}

TEST(UniqueHandle, ReleaseHandsTheHandleOverUnclosed) {
    const HANDLE raw = new_event();
    HANDLE taken = nullptr;
    {
        UniqueHandle owner(raw);
        taken = owner.release();
        EXPECT_FALSE(owner);
    }
    EXPECT_EQ(taken, raw);
    EXPECT_TRUE(is_open(raw));
    CloseHandle(raw);
}

}  // namespace
}  // namespace quorvel
