#pragma once
// The seam the recorder thread uses: a low-level mouse hook and that thread's message loop.
// The real side is hook_os_win32.cpp; native tests use tests/fakes/fake_hook_os.h.
#include <cstdint>
#include <utility>

#include "os/os.h"

namespace quorvel {

// Receives what the hook procedure reads from each MSLLHOOKSTRUCT. Called on the thread that
// installed the hook, inside its get-message step, in the path of every mouse event on the desktop:
// it must return quickly and never throw.
class HookSink {
public:
    virtual void on_mouse(std::uint32_t message, Point pt, std::uint32_t mouseData) noexcept = 0;
    // One raw mouse input (WM_INPUT), on the same thread, after the hook call for the same input if
    // the hook is still there. Windows removes a slow low-level hook without a word but keeps
    // sending raw input, so raw input that no hook call answers means the hook is gone.
    virtual void on_raw_mouse() noexcept {}

protected:
    ~HookSink() = default;
};

using HookHandle = void*;  // an HHOOK

class HookOs;

// The one owner of an installed hook; removing it is the owner's last act. Destroy it on the
// thread that installed it.
class UniqueHook {
public:
    UniqueHook() = default;
    UniqueHook(HookOs& os, HookHandle hook) : _os(&os), _hook(hook) {}
    ~UniqueHook() { reset(); }
    UniqueHook(const UniqueHook&) = delete;
    UniqueHook& operator=(const UniqueHook&) = delete;
    UniqueHook(UniqueHook&& other) noexcept
        : _os(std::exchange(other._os, nullptr)), _hook(std::exchange(other._hook, nullptr)) {}
    UniqueHook& operator=(UniqueHook&& other) noexcept {
        if (this != &other) {
            reset();
            _os = std::exchange(other._os, nullptr);
            _hook = std::exchange(other._hook, nullptr);
        }
        return *this;
    }

    explicit operator bool() const { return _hook != nullptr; }
    HookHandle get() const { return _hook; }
    inline void reset();

private:
    HookOs* _os = nullptr;
    HookHandle _hook = nullptr;
};

class HookOs {
public:
    virtual ~HookOs() = default;
    virtual std::uint32_t current_thread_id() = 0;  // GetCurrentThreadId
    // A thread has no message queue until it asks for one, and posting to it fails until then.
    virtual void ensure_message_queue() = 0;  // PeekMessageW(PM_NOREMOVE)
    // SetWindowsHookExW(WH_MOUSE_LL) on the calling thread, feeding `sink` until removed; empty
    // on failure, with the reason in last_error(). One hook per thread.
    virtual UniqueHook install_mouse_hook(HookSink& sink) = 0;
    virtual std::uint32_t last_error() = 0;         // GetLastError, read right after a failure
    virtual void remove_hook(HookHandle hook) = 0;  // UnhookWindowsHookEx, on the installing thread
    // A message-only window of the calling thread, registered for raw mouse input with
    // RIDEV_INPUTSINK, that feeds sink.on_raw_mouse from the get-message step. False when raw input
    // is not to be had; the recording then goes on without noticing a removed hook.
    virtual bool watch_raw_mouse(HookSink& sink) = 0;
    virtual void unwatch_raw_mouse() = 0;  // on the same thread, before it ends
    // GetMessageW for any window and message, then TranslateMessage and DispatchMessageW unless
    // it returned 0 (WM_QUIT) or -1 (failure). Hook procedures run inside it.
    virtual int pump_message() = 0;
    virtual bool post_quit(std::uint32_t thread_id) = 0;  // PostThreadMessageW(WM_QUIT)
    // A message that means nothing but makes the thread's get-message step return, so that work
    // a hook procedure must not do can follow it there. PostThreadMessageW(WM_APP).
    virtual bool post_wake(std::uint32_t thread_id) = 0;
    // Whether the top-level window at `pt` (physical pixels) belongs to this process: the main
    // window, a box or a file dialog. Called from the hook for presses and wheel steps only, so it
    // must be as quick as the rest of it and send no message to another thread.
    virtual bool own_window_at(Point pt) = 0;
};

inline void UniqueHook::reset() {
    if (_hook != nullptr) _os->remove_hook(std::exchange(_hook, nullptr));
    _os = nullptr;
}

}  // namespace quorvel
