#include "fakes/fake_hook_os.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace quorvel {

namespace {

constexpr std::uint32_t ERROR_INVALID_THREAD_ID = 1444;
constexpr std::uint32_t ERROR_HOOK_NEEDS_HMOD = 1428;

std::atomic<std::uint32_t> g_next_thread_id{100};
thread_local std::uint32_t t_last_error = 0;

struct Call {
    int pending = 0;
    int delivered = 0;
};

struct Item {
    enum class Type { quit, other, hook, raw } type = Type::quit;
    std::uint32_t message = 0;
    Point pt;
    std::uint32_t mouseData = 0;
    std::shared_ptr<Call> call;
};

}  // namespace

struct FakeHookOs::State {
    struct Hook {
        std::uint32_t tid = 0;
        HookSink* sink = nullptr;
    };

    mutable std::mutex m;
    std::condition_variable cv;
    std::map<std::uint32_t, std::deque<Item>> queues;
    std::map<HookHandle, Hook> hooks;
    std::map<std::uint32_t, HookSink*> raw_watchers;
    bool fail_raw = false;
    int hook_calls_to_skip = 0;
    std::set<std::uint32_t> live;
    std::uintptr_t next_handle = 1;
    std::optional<std::uint32_t> install_error;
    std::optional<std::uint32_t> get_message_error;
    bool lose_posts = false;
    bool held[2] = {false, false};
    int waiting[2] = {0, 0};
    int installs = 0;
    int removals = 0;
    int misplaced = 0;
    int posts = 0;
    int failed_posts = 0;
    int wakes = 0;
    bool timing = false;
    std::vector<std::int64_t> call_ns;

    static void finish(Item& item) {
        if (item.call) --item.call->pending;
    }

    // Windows frees a thread's queue and its hooks when the thread ends.
    void thread_exited(std::uint32_t tid) {
        std::lock_guard guard(m);
        live.erase(tid);
        if (auto q = queues.find(tid); q != queues.end()) {
            for (Item& item : q->second) finish(item);
            queues.erase(q);
        }
        std::erase_if(hooks, [&](const auto& h) {
            if (h.second.tid != tid) return false;
            ++misplaced;
            return true;
        });
        raw_watchers.erase(tid);
        cv.notify_all();
    }
};

namespace {

// Tells every fake a thread has used that the thread ended. A pthread key's destructor, not a
// thread_local object's: MinGW frees emulated thread-local storage before such destructors run.
struct ThreadRecord {
    std::uint32_t id = g_next_thread_id.fetch_add(1);
    std::vector<std::weak_ptr<FakeHookOs::State>> fakes;
    ~ThreadRecord() {
        for (auto& weak : fakes)
            if (auto state = weak.lock()) state->thread_exited(id);
    }
};

pthread_key_t g_record_key;
std::once_flag g_record_key_once;

ThreadRecord& this_thread_record() {
    std::call_once(g_record_key_once, [] {
        pthread_key_create(&g_record_key, [](void* record) { delete static_cast<ThreadRecord*>(record); });
    });
    auto* record = static_cast<ThreadRecord*>(pthread_getspecific(g_record_key));
    if (record == nullptr) {
        record = new ThreadRecord;
        pthread_setspecific(g_record_key, record);
    }
    return *record;
}

// Called with the state's lock held.
std::uint32_t enlist(const std::shared_ptr<FakeHookOs::State>& state) {
    ThreadRecord& record = this_thread_record();
    auto& fakes = record.fakes;
    if (std::none_of(fakes.begin(), fakes.end(), [&](auto& w) { return w.lock() == state; }))
        fakes.push_back(state);
    state->live.insert(record.id);
    return record.id;
}

void pass_gate(FakeHookOs::State& s, std::unique_lock<std::mutex>& lock, int step) {
    if (!s.held[step]) return;
    ++s.waiting[step];
    s.cv.notify_all();
    s.cv.wait(lock, [&] { return !s.held[step]; });
    --s.waiting[step];
}

}  // namespace

FakeHookOs::FakeHookOs() : _state(std::make_shared<State>()) {}

FakeHookOs::~FakeHookOs() {
    std::lock_guard guard(_state->m);
    for (auto& [tid, queue] : _state->queues)
        for (Item& item : queue) State::finish(item);
    _state->cv.notify_all();
}

std::uint32_t FakeHookOs::current_thread_id() {
    std::lock_guard guard(_state->m);
    return enlist(_state);
}

void FakeHookOs::ensure_message_queue() {
    std::unique_lock lock(_state->m);
    const std::uint32_t tid = enlist(_state);
    pass_gate(*_state, lock, static_cast<int>(Step::queue));
    _state->queues[tid];
}

UniqueHook FakeHookOs::install_mouse_hook(HookSink& sink) {
    std::unique_lock lock(_state->m);
    const std::uint32_t tid = enlist(_state);
    pass_gate(*_state, lock, static_cast<int>(Step::install));
    if (_state->install_error) {
        t_last_error = *_state->install_error;
        return {};
    }
    for (const auto& [handle, hook] : _state->hooks)
        if (hook.tid == tid) {
            t_last_error = ERROR_HOOK_NEEDS_HMOD;
            return {};
        }
    auto handle = reinterpret_cast<HookHandle>(_state->next_handle++);
    _state->hooks[handle] = {tid, &sink};
    ++_state->installs;
    _state->cv.notify_all();
    return UniqueHook(*this, handle);
}

std::uint32_t FakeHookOs::last_error() { return t_last_error; }

void FakeHookOs::remove_hook(HookHandle hook) {
    std::lock_guard guard(_state->m);
    const std::uint32_t tid = enlist(_state);
    auto found = _state->hooks.find(hook);
    if (found == _state->hooks.end()) return;
    if (found->second.tid != tid) ++_state->misplaced;
    _state->hooks.erase(found);
    ++_state->removals;
    _state->cv.notify_all();
}

int FakeHookOs::pump_message() {
    std::unique_lock lock(_state->m);
    const std::uint32_t tid = enlist(_state);
    // GetMessageW gives a thread its queue if it has none yet.
    _state->queues[tid];
    for (;;) {
        if (_state->get_message_error) {
            t_last_error = *_state->get_message_error;
            return -1;
        }
        auto& queue = _state->queues[tid];
        if (queue.empty()) {
            _state->cv.wait(lock);
            continue;
        }
        Item item = std::move(queue.front());
        queue.pop_front();
        if (item.type == Item::Type::quit) return 0;
        if (item.type == Item::Type::other) return 1;
        if (item.type == Item::Type::raw) {
            if (auto watcher = _state->raw_watchers.find(tid); watcher != _state->raw_watchers.end()) {
                HookSink* sink = watcher->second;
                lock.unlock();
                sink->on_raw_mouse();
                lock.lock();
            }
            State::finish(item);
            if (item.call->pending == 0) _state->cv.notify_all();
            // WM_INPUT is a posted message: the get-message step returns once it is dispatched.
            return 1;
        }
        HookSink* sink = nullptr;
        for (const auto& [handle, hook] : _state->hooks)
            if (hook.tid == tid) sink = hook.sink;
        if (sink != nullptr) {
            // Called without the fake's lock, like a hook procedure that knows nothing of us.
            const bool timing = _state->timing;
            lock.unlock();
            const auto before = std::chrono::steady_clock::now();
            sink->on_mouse(item.message, item.pt, item.mouseData);
            const auto after = std::chrono::steady_clock::now();
            lock.lock();
            if (timing)
                _state->call_ns.push_back(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count());
            ++item.call->delivered;
        }
        State::finish(item);
        if (item.call->pending == 0) _state->cv.notify_all();
    }
}

bool FakeHookOs::post_quit(std::uint32_t thread_id) {
    std::lock_guard guard(_state->m);
    ++_state->posts;
    if (_state->lose_posts) return true;
    auto queue = _state->queues.find(thread_id);
    if (queue == _state->queues.end()) {
        ++_state->failed_posts;
        t_last_error = ERROR_INVALID_THREAD_ID;
        return false;
    }
    queue->second.push_back(Item{Item::Type::quit, 0, {}, 0, nullptr});
    _state->cv.notify_all();
    return true;
}

bool FakeHookOs::post_wake(std::uint32_t thread_id) {
    {
        std::lock_guard guard(_state->m);
        ++_state->wakes;
    }
    return post_other(thread_id);
}

int FakeHookOs::wakes() const {
    std::lock_guard guard(_state->m);
    return _state->wakes;
}

bool FakeHookOs::post_other(std::uint32_t thread_id) {
    std::lock_guard guard(_state->m);
    auto queue = _state->queues.find(thread_id);
    if (queue == _state->queues.end()) return false;
    queue->second.push_back(Item{Item::Type::other, 0, {}, 0, nullptr});
    _state->cv.notify_all();
    return true;
}

bool FakeHookOs::watch_raw_mouse(HookSink& sink) {
    std::lock_guard guard(_state->m);
    const std::uint32_t tid = enlist(_state);
    if (_state->fail_raw || _state->raw_watchers.count(tid) != 0) return false;
    _state->raw_watchers[tid] = &sink;
    return true;
}

void FakeHookOs::unwatch_raw_mouse() {
    std::lock_guard guard(_state->m);
    _state->raw_watchers.erase(enlist(_state));
}

void FakeHookOs::drop_hooks_silently() {
    std::lock_guard guard(_state->m);
    // Removed all the same, by Windows rather than by their thread.
    _state->removals += static_cast<int>(_state->hooks.size());
    _state->hooks.clear();
    _state->cv.notify_all();
}

void FakeHookOs::skip_hook_calls(int count) {
    std::lock_guard guard(_state->m);
    _state->hook_calls_to_skip = count;
}

void FakeHookOs::fail_raw_watch(bool fail) {
    std::lock_guard guard(_state->m);
    _state->fail_raw = fail;
}

int FakeHookOs::raw_watchers() const {
    std::lock_guard guard(_state->m);
    return static_cast<int>(_state->raw_watchers.size());
}

void FakeHookOs::fail_install(std::optional<std::uint32_t> error) {
    std::lock_guard guard(_state->m);
    _state->install_error = error;
}

void FakeHookOs::fail_get_message(std::optional<std::uint32_t> error) {
    std::lock_guard guard(_state->m);
    _state->get_message_error = error;
    _state->cv.notify_all();
}

void FakeHookOs::lose_posts(bool lose) {
    std::lock_guard guard(_state->m);
    _state->lose_posts = lose;
}

void FakeHookOs::hold(Step step) {
    std::lock_guard guard(_state->m);
    _state->held[static_cast<int>(step)] = true;
}

void FakeHookOs::release(Step step) {
    std::lock_guard guard(_state->m);
    _state->held[static_cast<int>(step)] = false;
    _state->cv.notify_all();
}

bool FakeHookOs::wait_until_held(Step step, std::chrono::milliseconds timeout) {
    std::unique_lock lock(_state->m);
    return _state->cv.wait_for(lock, timeout, [&] { return _state->waiting[static_cast<int>(step)] > 0; });
}

int FakeHookOs::inject(std::uint32_t message, Point pt, std::uint32_t mouseData) {
    const HookCall call{message, pt, mouseData};
    return inject(std::span<const HookCall>(&call, 1));
}

int FakeHookOs::inject(std::span<const HookCall> calls) {
    std::unique_lock lock(_state->m);
    auto call = std::make_shared<Call>();
    std::set<std::uint32_t> hooked;
    for (const auto& [handle, hook] : _state->hooks) hooked.insert(hook.tid);
    std::set<std::uint32_t> targets = hooked;
    for (const auto& [tid, sink] : _state->raw_watchers) targets.insert(tid);
    // A skipped input misses every thread's hook.
    std::vector<bool> skipped(calls.size());
    for (std::size_t i = 0; i < calls.size() && _state->hook_calls_to_skip > 0; ++i, --_state->hook_calls_to_skip)
        skipped[i] = true;
    for (std::uint32_t tid : targets) {
        auto queue = _state->queues.find(tid);
        if (queue == _state->queues.end()) continue;
        const bool raw = _state->raw_watchers.count(tid) != 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const HookCall& c = calls[i];
            // Windows calls the low-level hook before it turns the input into raw input.
            if (hooked.count(tid) != 0 && !skipped[i]) {
                ++call->pending;
                queue->second.push_back(Item{Item::Type::hook, c.message, c.pt, c.mouseData, call});
            }
            if (raw) {
                ++call->pending;
                queue->second.push_back(Item{Item::Type::raw, 0, {}, 0, call});
            }
        }
    }
    _state->cv.notify_all();
    // Generous: only a thread that stopped pumping with its hook installed makes it run out.
    _state->cv.wait_for(lock, std::chrono::seconds(10), [&] { return call->pending == 0; });
    return call->delivered;
}

void FakeHookOs::time_hook_calls(bool on) {
    std::lock_guard guard(_state->m);
    _state->timing = on;
    _state->call_ns.clear();
}

std::vector<std::int64_t> FakeHookOs::hook_call_nanoseconds() const {
    std::lock_guard guard(_state->m);
    return _state->call_ns;
}

bool FakeHookOs::wait_for_hook(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_state->m);
    return _state->cv.wait_for(lock, timeout, [&] { return !_state->hooks.empty(); });
}

std::optional<std::uint32_t> FakeHookOs::hook_thread() const {
    std::lock_guard guard(_state->m);
    if (_state->hooks.empty()) return std::nullopt;
    return _state->hooks.rbegin()->second.tid;
}

bool FakeHookOs::wait_for_no_threads(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_state->m);
    return _state->cv.wait_for(lock, timeout, [&] { return _state->live.empty(); });
}

void FakeHookOs::quit_all() {
    std::lock_guard guard(_state->m);
    for (auto& [tid, queue] : _state->queues) queue.push_back(Item{Item::Type::quit, 0, {}, 0, nullptr});
    _state->cv.notify_all();
}

int FakeHookOs::installs() const {
    std::lock_guard guard(_state->m);
    return _state->installs;
}

int FakeHookOs::removals() const {
    std::lock_guard guard(_state->m);
    return _state->removals;
}

int FakeHookOs::hooks_now() const {
    std::lock_guard guard(_state->m);
    return static_cast<int>(_state->hooks.size());
}

int FakeHookOs::misplaced_removals() const {
    std::lock_guard guard(_state->m);
    return _state->misplaced;
}

int FakeHookOs::live_threads() const {
    std::lock_guard guard(_state->m);
    return static_cast<int>(_state->live.size());
}

int FakeHookOs::posts() const {
    std::lock_guard guard(_state->m);
    return _state->posts;
}

int FakeHookOs::failed_posts() const {
    std::lock_guard guard(_state->m);
    return _state->failed_posts;
}

}  // namespace quorvel
