#pragma once
// Load and Save on a thread of their own: reading, parsing and writing a large recording never hold
// the window, which shows what is going on and takes the outcome once it is there.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "model/event.h"
#include "model/event_store.h"

namespace quorvel {

class FileSystem;

// What one Load or Save came to.
struct FileOutcome {
    bool loading = false;
    std::string name;                  // the file's base name, for the status line
    std::optional<std::string> error;  // the error box's text; nothing when it worked
    std::vector<Event> events;         // what a Load read
};

// The error boxes of Load and Save, which name the file: "Could not load “macro.json”.\n\n" + why.
std::string load_error(std::string_view name, std::string_view why);
std::string save_error(std::string_view name, std::string_view why);

// One job at a time. The worker shares nothing with its owner but the state behind `_shared`, which
// it co-owns, so an owner that goes first (a load abandoned at quit) leaves it nothing to touch.
class FileWork {
public:
    // `done` runs on the worker when the outcome is ready to take, unless the owner has gone.
    FileWork(FileSystem& files, std::function<void()> done);
    // Waits for a save to end, so that nothing is left half-done; abandons a load, once it is out of
    // the file system (a parse may go on alone, and its outcome is dropped).
    ~FileWork();
    FileWork(const FileWork&) = delete;
    FileWork& operator=(const FileWork&) = delete;

    // The owner's thread only. From load or save until the outcome has been taken.
    bool busy() const { return _busy; }
    bool loading() const { return _loading; }
    const std::string& name() const { return _name; }

    void load(std::string path, std::string name);
    // Writes exactly `events`, the copy taken when Save was pressed.
    void save(std::string path, std::string name, Events events);
    // The outcome once the worker has finished; busy() is false after it.
    std::optional<FileOutcome> take();
    // A load in progress is given up: its outcome never comes, and `done` does not run for it. The
    // next job starts at once, beside it.
    void abandon_load();

private:
    struct Shared;
    void _start(std::string name, bool loading, std::function<void(Shared&)> job);

    FileSystem& _files;
    std::function<void()> _done;
    std::shared_ptr<Shared> _shared;  // the job's, each its own
    std::thread _thread;
    // Loads given up, let go once they are out of the file system (at the latest by the destructor).
    std::vector<std::pair<std::thread, std::shared_ptr<Shared>>> _abandoned;
    bool _busy = false;
    bool _loading = false;
    std::string _name;
};

}  // namespace quorvel
