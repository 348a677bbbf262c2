#pragma once
// One owner for every system handle: released once, copies deleted, a move hands the handle on.
// What releasing is, and which values mean "no handle", come from a policy: kernel calls answer a
// failure with nullptr or, CreateFile among them, INVALID_HANDLE_VALUE; GDI calls with nullptr.
#include <windows.h>

#include <utility>

namespace quorvel {

template <class Handle, class Policy>
class Unique {
public:
    Unique() = default;
    explicit Unique(Handle handle) : _handle(handle) {}
    ~Unique() { reset(); }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& other) noexcept : _handle(other.release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Handle get() const { return _handle; }
    explicit operator bool() const { return !Policy::empty(_handle); }
    // The caller owns the handle from here on.
    Handle release() { return std::exchange(_handle, Handle{}); }
    void reset(Handle handle = Handle{}) {
        if (!Policy::empty(_handle)) Policy::release(_handle);
        _handle = handle;
    }

private:
    Handle _handle{};
};

struct KernelHandle {
    static bool empty(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }
    static void release(HANDLE handle) { CloseHandle(handle); }
};

using UniqueHandle = Unique<HANDLE, KernelHandle>;

}  // namespace quorvel
