#include "app/file_work.h"

#include <condition_variable>
#include <mutex>

#include "model/recording_file.h"
#include "os/file_system.h"

// The load parses the file in the buffer read_all filled, never in a copy of it.
static_assert(quorvel::PARSE_PADDING <= quorvel::READ_SLACK);

namespace quorvel {

// What Save writes, Load must read back.
static_assert(MAX_FILE_BYTES <= MAX_READ_BYTES);

namespace {

std::string file_error(const char* verb, std::string_view name, std::string_view why) {
    return std::string("Could not ") + verb + " \u201c" + std::string(name) + "\u201d.\n\n" + std::string(why);
}

}  // namespace

std::string load_error(std::string_view name, std::string_view why) { return file_error("load", name, why); }
std::string save_error(std::string_view name, std::string_view why) { return file_error("save", name, why); }

struct FileWork::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> done;  // cleared by the owner that goes first
    bool abandoned = false;
    bool in_files = true;  // the worker may still call the file system, which the owner's owner owns
    bool finished = false;
    FileOutcome outcome;

    // The worker is done with the file system; false when nobody wants the rest any more.
    bool leave_files() {
        std::lock_guard lock(mutex);
        in_files = false;
        changed.notify_all();
        return !abandoned;
    }
    void finish(FileOutcome out) {
        std::lock_guard lock(mutex);
        if (abandoned) return;
        outcome = std::move(out);
        finished = true;
        // Under the lock: an owner going away meanwhile waits for this call to end.
        if (done) done();
    }
};

FileWork::FileWork(FileSystem& files, std::function<void()> done) : _files(files), _done(std::move(done)) {}

namespace {

// What the parse still touches it owns (its bytes, its events and the shared state), but the file
// system is the owner's owner's: the thread is let go only once it is out of it.
template <class Shared>
void let_go(std::thread& thread, Shared& shared) {
    std::unique_lock lock(shared.mutex);
    shared.changed.wait(lock, [&] { return !shared.in_files; });
    lock.unlock();
    thread.detach();
}

}  // namespace

FileWork::~FileWork() {
    if (_thread.joinable() && !_loading) {
        {
            std::lock_guard lock(_shared->mutex);
            _shared->done = nullptr;
        }
        _thread.join();
    } else if (_thread.joinable()) {
        abandon_load();
        if (_thread.joinable()) _abandoned.emplace_back(std::move(_thread), _shared);
    }
    for (auto& [thread, shared] : _abandoned) let_go(thread, *shared);
}

void FileWork::abandon_load() {
    if (!_busy || !_loading) return;
    {
        std::lock_guard lock(_shared->mutex);
        _shared->abandoned = true;
        _shared->done = nullptr;
    }
    _abandoned.emplace_back(std::move(_thread), std::move(_shared));
    _busy = false;
}

void FileWork::_start(std::string name, bool loading, std::function<void(Shared&)> job) {
    // The last job has handed over its outcome and is at most returning.
    if (_thread.joinable()) _thread.join();
    _shared = std::make_shared<Shared>();
    _shared->done = _done;
    _thread = std::thread([shared = _shared, job = std::move(job)] { job(*shared); });
    _busy = true;
    _loading = loading;
    _name = std::move(name);
}

void FileWork::load(std::string path, std::string name) {
    FileOutcome out;
    out.loading = true;
    out.name = name;
    _start(std::move(name), true, [&files = _files, path = std::move(path), out = std::move(out)](Shared& shared) mutable {
        std::string bytes;
        const std::optional<std::string> unread = files.read_all(path, bytes);
        if (!shared.leave_files()) return;
        if (unread) {
            out.error = load_error(out.name, *unread);
        } else {
            LoadResult loaded = read_recording_in_place(bytes);
            bytes = {};
            if (loaded.ok())
                out.events = std::move(loaded.events);
            else
                out.error = load_error(out.name, loaded.error);
        }
        shared.finish(std::move(out));
    });
}

void FileWork::save(std::string path, std::string name, Events events) {
    FileOutcome out;
    out.name = name;
    _start(std::move(name), false,
           [&files = _files, path = std::move(path), events = std::move(events), out = std::move(out)](Shared& shared) mutable {
               const std::optional<std::string> bytes = write_recording(events, MAX_FILE_BYTES);
               if (!bytes) {
                   out.error = save_error(out.name, "This recording would make a file larger than 1 GB, "
                                                    "which is more than Load reads. Nothing was written.");
               } else if (auto unwritten = files.write_atomic(path, *bytes)) {
                   out.error = save_error(out.name, *unwritten);
               }
               shared.leave_files();
               shared.finish(std::move(out));
           });
}

std::optional<FileOutcome> FileWork::take() {
    if (!_busy) return std::nullopt;
    std::lock_guard lock(_shared->mutex);
    if (!_shared->finished) return std::nullopt;
    _shared->finished = false;
    _busy = false;
    return std::move(_shared->outcome);
}

}  // namespace quorvel
