// The real low-level hook and thread message loop under Wine: what the recorder relies on.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "os/hook_os.h"
#include "recorder/recorder.h"
#include "win/platform_win32.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

struct Seen {
    std::uint32_t message;
    Point pt;
    std::uint32_t mouseData;
    DWORD thread;
};

class RecordingSink final : public HookSink {
public:
    void on_mouse(std::uint32_t message, Point pt, std::uint32_t mouseData) noexcept override {
        std::lock_guard guard(_lock);
        _seen.push_back({message, pt, mouseData, GetCurrentThreadId()});
    }
    std::vector<Seen> seen() const {
        std::lock_guard guard(_lock);
        return _seen;
    }

private:
    mutable std::mutex _lock;
    std::vector<Seen> _seen;
};

void send_mouse(DWORD flags, DWORD data = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.mouseData = data;
    SendInput(1, &input, sizeof input);
}

void send_wheel(int delta) { send_mouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(delta)); }

// Sends `act` until `done` holds: the hook sees nothing until its thread waits for messages.
template <class Act, class Done>
bool keep_sending(Act act, Done done, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        act();
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A thread that installs the hook and pumps, as the recorder's does.
class HookThread {
public:
    HookThread(HookOs& os, HookSink& sink) : _os(os) {
        std::promise<std::uint32_t> ready;
        auto id = ready.get_future();
        _thread = std::thread([&, ready = std::move(ready)]() mutable {
            const std::uint32_t tid = _os.current_thread_id();
            _os.ensure_message_queue();
            UniqueHook hook = _os.install_mouse_hook(sink);
            _installed = static_cast<bool>(hook);
            ready.set_value(tid);
            if (hook)
                while (_os.pump_message() > 0) ++_messages;
        });
        _tid = id.get();
    }
    ~HookThread() { stop(); }
    void stop() {
        if (!_thread.joinable()) return;
        _os.post_quit(_tid);
        _thread.join();
    }
    std::uint32_t tid() const { return _tid; }
    bool installed() const { return _installed; }
    int messages() const { return _messages; }

private:
    HookOs& _os;
    std::thread _thread;
    std::uint32_t _tid = 0;
    std::atomic<bool> _installed{false};
    std::atomic<int> _messages{0};
};

std::int16_t high_word(std::uint32_t data) { return static_cast<std::int16_t>(data >> 16); }

TEST(HookOsWin32, HookRunsOnTheInstallingThreadWithTheSignedWheelDelta) {
    auto os = make_hook_os();
    RecordingSink sink;
    HookThread hooked(*os, sink);
    ASSERT_TRUE(hooked.installed());
    auto wheel_seen = [&] {
        const auto seen = sink.seen();
        return std::any_of(seen.begin(), seen.end(),
                           [](const Seen& s) { return s.message == WM_MOUSEWHEEL; });
    };
    ASSERT_TRUE(keep_sending([] { send_wheel(-WHEEL_DELTA); }, wheel_seen));
    for (const Seen& s : sink.seen()) {
        EXPECT_EQ(s.thread, hooked.tid());
        if (s.message == WM_MOUSEWHEEL) {
            EXPECT_EQ(high_word(s.mouseData), -WHEEL_DELTA);
        }
    }
    hooked.stop();
}

TEST(HookOsWin32, RemovedHookSeesNothingMore) {
    auto os = make_hook_os();
    RecordingSink sink;
    {
        HookThread hooked(*os, sink);
        ASSERT_TRUE(keep_sending([] { send_wheel(WHEEL_DELTA); }, [&] { return !sink.seen().empty(); }));
    }
    const std::size_t after_removal = sink.seen().size();
    for (int i = 0; i < 5; ++i) {
        send_wheel(WHEEL_DELTA);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(sink.seen().size(), after_removal);
}

TEST(HookOsWin32, PostingFailsUntilTheThreadHasAQueueAndAfterItEnds) {
    auto os = make_hook_os();
    std::promise<std::uint32_t> id;
    std::promise<void> may_make_queue, queue_made;
    std::thread worker([&] {
        id.set_value(os->current_thread_id());
        may_make_queue.get_future().wait();
        os->ensure_message_queue();
        queue_made.set_value();
        while (os->pump_message() > 0) {
        }
    });
    const std::uint32_t tid = id.get_future().get();
    EXPECT_FALSE(os->post_quit(tid));
    may_make_queue.set_value();
    queue_made.get_future().wait();
    EXPECT_TRUE(os->post_quit(tid));
    worker.join();
    EXPECT_FALSE(os->post_quit(tid));
}

TEST(HookOsWin32, WakeMessageReturnsFromTheGetMessageStepWithoutEndingTheLoop) {
    auto os = make_hook_os();
    RecordingSink sink;
    HookThread hooked(*os, sink);
    ASSERT_TRUE(os->post_wake(hooked.tid()));
    ASSERT_TRUE(os->post_wake(hooked.tid()));
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (hooked.messages() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(hooked.messages(), 2);
}

TEST(HookOsWin32, SecondHookOnOneThreadIsRefused) {
    auto os = make_hook_os();
    RecordingSink first, second;
    std::thread worker([&] {
        os->ensure_message_queue();
        UniqueHook a = os->install_mouse_hook(first);
        EXPECT_TRUE(a);
        UniqueHook b = os->install_mouse_hook(second);
        EXPECT_FALSE(b);
        EXPECT_EQ(os->last_error(), static_cast<std::uint32_t>(ERROR_ALREADY_EXISTS));
    });
    worker.join();
}

TEST(HookOsWin32, OwnWindowAtTellsOurWindowsAndTheirChildrenFromTheDesktop) {
    auto os = make_hook_os();
    // A window of this process on a thread of its own, as the main window is to the hook's thread.
    HWND popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"own", WS_POPUP | WS_VISIBLE, 300, 300,
                                 120, 80, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(popup, nullptr);
    HWND child = CreateWindowExW(0, L"BUTTON", L"Stop", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, popup, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    bool inside = false, on_child = false, outside = true;
    std::thread hook_side([&] {
        inside = os->own_window_at({400, 360});
        on_child = os->own_window_at({320, 320});
        outside = os->own_window_at({250, 250});
    });
    hook_side.join();
    EXPECT_TRUE(inside);
    EXPECT_TRUE(on_child);
    EXPECT_FALSE(outside) << "the desktop is not ours";
    DestroyWindow(popup);
}

TEST(RecorderWin32, RecordsRealInputWithWheelDeltaAndExtraButtons) {
    auto os = make_hook_os();
    auto recording = std::make_shared<Recording>();
    Recorder rec(std::move(os), recording);
    rec.start();
    ASSERT_TRUE(keep_sending([] { send_wheel(-WHEEL_DELTA); }, [&] { return !recording->empty(); }))
        << (rec.error() ? *rec.error() : "no error");
    send_mouse(MOUSEEVENTF_XDOWN, XBUTTON1);
    send_mouse(MOUSEEVENTF_XUP, XBUTTON1);
    send_mouse(MOUSEEVENTF_XDOWN, XBUTTON2);
    send_mouse(MOUSEEVENTF_XUP, XBUTTON2);
    ASSERT_TRUE(keep_sending([] {}, [&] { return recording->summary().clicks >= 2; }));
    rec.stop();
    EXPECT_FALSE(rec.recording());
    EXPECT_EQ(rec.error(), std::nullopt);

    const std::vector<Event> events = recording->copy();
    std::vector<Kind> buttons;
    for (const Event& e : events) {
        if (e.kind == Kind::wheel) {
            EXPECT_EQ(e.data, -WHEEL_DELTA);
        }
        if (e.kind != Kind::wheel && e.kind != Kind::move) buttons.push_back(e.kind);
    }
    EXPECT_EQ(buttons, (std::vector<Kind>{Kind::x1_down, Kind::x1_up, Kind::x2_down, Kind::x2_up}));
    EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                               [](const Event& a, const Event& b) { return a.t < b.t; }));
    EXPECT_GE(events.front().t, 0.0);

    const std::size_t at_stop = recording->summary().events;
    send_wheel(WHEEL_DELTA);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(recording->summary().events, at_stop);
}

// The real hook, with a way to do what Windows does to a hook that timed out: remove it from
// outside, telling nobody.
class DroppableHookOs final : public HookOs {
public:
    std::uint32_t current_thread_id() override { return _real->current_thread_id(); }
    void ensure_message_queue() override { _real->ensure_message_queue(); }
    UniqueHook install_mouse_hook(HookSink& sink) override {
        UniqueHook real = _real->install_mouse_hook(sink);
        if (!real) return {};
        _installed.store(real.get());
        _installs.fetch_add(1);
        return real;
    }
    std::uint32_t last_error() override { return _real->last_error(); }
    void remove_hook(HookHandle hook) override { _real->remove_hook(hook); }
    bool watch_raw_mouse(HookSink& sink) override { return _real->watch_raw_mouse(sink); }
    void unwatch_raw_mouse() override { _real->unwatch_raw_mouse(); }
    int pump_message() override { return _real->pump_message(); }
    bool post_quit(std::uint32_t thread_id) override { return _real->post_quit(thread_id); }
    bool post_wake(std::uint32_t thread_id) override { return _real->post_wake(thread_id); }
    bool own_window_at(Point pt) override { return _real->own_window_at(pt); }

    bool drop() { return UnhookWindowsHookEx(static_cast<HHOOK>(_installed.load())) != 0; }
    int installs() const { return _installs.load(); }

private:
    std::unique_ptr<HookOs> _real = make_hook_os();
    std::atomic<HookHandle> _installed{nullptr};
    std::atomic<int> _installs{0};
};

TEST(RecorderWin32, RawInputArrivesBesideTheHookAndARemovedHookIsPutBack) {
    auto os_owner = std::make_shared<DroppableHookOs>();
    DroppableHookOs& os = *os_owner;
    auto recording = std::make_shared<Recording>();
    Recorder rec(os_owner, recording);
    rec.start();
    int step = 0;
    auto move = [&] { send_mouse(MOUSEEVENTF_MOVE, 0), ++step; };
    // Relative moves of 0 still reach the hook and raw input, and leave the pointer where it is.
    ASSERT_TRUE(keep_sending(move, [&] { return rec.raw_inputs() > 0 && !recording->empty(); }))
        << "raw inputs " << rec.raw_inputs() << ", events " << recording->summary().events;
    ASSERT_TRUE(keep_sending(move, [&] { return rec.raw_inputs() > 20; }));
    EXPECT_EQ(rec.hook_restores().count, 0) << "a live hook raised an alarm";
    // Another program moving the pointer reaches neither the hook nor raw input: no alarm either.
    for (int i = 0; i < 30; ++i) {
        SetCursorPos(300 + 10 * i, 300);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(keep_sending(move, [&] { return rec.raw_inputs() > 40; }));
    EXPECT_EQ(rec.hook_restores().count, 0) << "the pointer moved by SetCursorPos raised an alarm";
    ASSERT_TRUE(os.drop());
    ASSERT_TRUE(keep_sending(move, [&] { return rec.hook_restores().count == 1; }));
    EXPECT_EQ(os.installs(), 2);
    EXPECT_GE(rec.hook_restores().last_gap, HOOK_LOST_AFTER);
    const std::size_t after_restore = recording->summary().events;
    send_wheel(WHEEL_DELTA);
    ASSERT_TRUE(keep_sending([] {}, [&] { return recording->summary().events > after_restore; }, 2s));
    rec.stop();
    EXPECT_EQ(rec.error(), std::nullopt);
}

}  // namespace
}  // namespace quorvel
