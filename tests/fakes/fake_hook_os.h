#pragma once
// A HookOs for native tests that behaves as Windows does where the recorder relies on it: each
// thread has its own message queue (posting to a thread without one fails), a hook procedure runs
// on the thread that installed the hook while that thread waits in its get-message step, and a
// thread's queue and hooks die with it. Tests inject hook calls, make calls fail, hold threads at
// a step, and count hooks and threads.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "os/hook_os.h"

namespace quorvel {

class FakeHookOs final : public HookOs {
public:
    FakeHookOs();
    ~FakeHookOs() override;
    FakeHookOs(const FakeHookOs&) = delete;
    FakeHookOs& operator=(const FakeHookOs&) = delete;

    std::uint32_t current_thread_id() override;
    void ensure_message_queue() override;
    UniqueHook install_mouse_hook(HookSink& sink) override;
    std::uint32_t last_error() override;
    void remove_hook(HookHandle hook) override;
    int pump_message() override;
    bool post_quit(std::uint32_t thread_id) override;
    bool post_wake(std::uint32_t thread_id) override;
    bool watch_raw_mouse(HookSink& sink) override;
    void unwatch_raw_mouse() override;

    // Removes every hook without telling its thread, as Windows does with a hook that timed out:
    // raw input goes on arriving, hook calls stop.
    void drop_hooks_silently();
    // The next `count` inputs reach raw input only, as when Windows gave up on a hook call that took
    // too long: the hooks stay installed and answer the inputs after.
    void skip_hook_calls(int count);
    // Raw input cannot be registered from now on.
    void fail_raw_watch(bool fail);
    int raw_watchers() const;

    // Every install fails with `error` until called with nothing.
    void fail_install(std::optional<std::uint32_t> error);
    // Every get-message step returns -1 with `error`, waking those that wait, until called with nothing.
    void fail_get_message(std::optional<std::uint32_t> error);
    // post_quit reports success but the message never arrives.
    void lose_posts(bool lose);
    // Posts a message other than WM_QUIT: the get-message step returns 1 for it.
    bool post_other(std::uint32_t thread_id);
    int wakes() const;  // post_wake calls

    // Threads that reach `step` wait there until it is released.
    enum class Step { queue, install };
    void hold(Step step);
    void release(Step step);
    bool wait_until_held(Step step, std::chrono::milliseconds timeout);

    // One mouse input: hands one hook call to every installed hook, on the thread that installed
    // it, inside its get-message step, then one raw input to every thread watching raw input, and
    // waits until each has been made or can no longer be (its hook removed or its thread ended).
    // Returns the number of hook calls made.
    int inject(std::uint32_t message, Point pt, std::uint32_t mouseData = 0);
    // The same for many inputs at once, made back to back: returns the number of hook calls.
    struct HookCall {
        std::uint32_t message = 0;
        Point pt;
        std::uint32_t mouseData = 0;
    };
    int inject(std::span<const HookCall> calls);
    // Times every sink call, for benchmarks of the hook path.
    void time_hook_calls(bool on);
    std::vector<std::int64_t> hook_call_nanoseconds() const;

    bool wait_for_hook(std::chrono::milliseconds timeout);
    // The thread of the most recently installed hook still installed.
    std::optional<std::uint32_t> hook_thread() const;
    bool wait_for_no_threads(std::chrono::milliseconds timeout);

    int installs() const;
    int removals() const;
    int hooks_now() const;
    // Hooks left installed when their thread ended, or removed from another thread.
    int misplaced_removals() const;
    int live_threads() const;
    int posts() const;
    int failed_posts() const;
    // Quits every live queue, for tests that made a thread miss its WM_QUIT.
    void quit_all();

    struct State;

private:
    std::shared_ptr<State> _state;
};

// A clock the test sets; the recorder reads it on its own thread.
class FakeClock {
public:
    void set(double seconds) { _now.store(seconds); }
    double now() const { return _now.load(); }
    auto reader() {
        return [this] { return now(); };
    }

private:
    std::atomic<double> _now{1000.0};
};

}  // namespace quorvel
