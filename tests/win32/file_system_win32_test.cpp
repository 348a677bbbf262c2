#include "win/file_system_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files_on_disk.h"
#include "os/file_system_shared.h"
#include "win/platform_win32.h"
#include "win/utf16_win32.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Paths are built wide and handed over in the string form the FileSystem methods take. Expected
// messages use the same conversion, so both sides spell a path alike.
std::string text(const fs::path& p) { return narrow(p.wstring()); }

// Names of files and folders directly in dir. They are sorted because directory_iterator promises
// no order and the tests compare whole vectors.
std::vector<std::wstring> listing(const fs::path& dir) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

// Content that shows up a change to any byte value: all 256 of them, a zero byte included, then
// line-end mixtures, then a long run. The total is 256 + 5 + 300000 = 300261 bytes.
std::string awkward_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    s += "\r\n\n\r\x1A";  // a text-mode write or read would turn these
    s += std::string(300000, 'q');
    return s;
}

// Goes by the ending alone, so the tests that single out backups depend on the save giving them
// names that end in .bak.
bool is_backup(const wchar_t* p) { return std::wstring_view(p).ends_with(L".bak"); }

class Win32FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32_files = make_file_system();
        // The tick count and process id keep test programs running at the same time out of each
        // other's folders. The listings below need a folder that starts out empty.
        dir = fs::temp_directory_path() / (L"quorvel-fs-" + std::to_wstring(GetTickCount64()) + L"-" +
                                            std::to_wstring(GetCurrentProcessId()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a file that cannot be removed from throwing out of the
        // cleanup.
        fs::remove_all(dir, ec);
    }
    std::unique_ptr<FileSystem> win32_files;
    fs::path dir;
};

TEST_F(Win32FileSystemTest, WriteAtomicCreatesAFileWithExactlyTheBytes) {
    const fs::path target = dir / L"new.json";
    EXPECT_EQ(win32_files->write_atomic(text(target), awkward_bytes()), std::nullopt);
    EXPECT_EQ(slurp(target), awkward_bytes());
    EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"new.json"});
}

TEST_F(Win32FileSystemTest, WriteAtomicReplacesAnExistingFileAndLeavesNothingElse) {
    const fs::path target = dir / L"take.json";
    put_file(target, std::string(100000, 'o'));
    // Going from 100000 bytes to 5 and then to none would expose a save that wrote over the old
    // file without cutting off its tail.
    EXPECT_EQ(win32_files->write_atomic(text(target), "short"), std::nullopt);
    EXPECT_EQ(slurp(target), "short");
    EXPECT_EQ(win32_files->write_atomic(text(target), ""), std::nullopt);
    EXPECT_EQ(slurp(target), "");
    EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"take.json"});
}

TEST_F(Win32FileSystemTest, UnicodeFileNamesAreWrittenAndReadBack) {
    const fs::path target = dir / L"Aufnahme-\u00FC-\u2713.json";
    EXPECT_EQ(win32_files->write_atomic(text(target), "{\"events\": []}"), std::nullopt);
    EXPECT_EQ(win32_files->write_atomic(text(target), awkward_bytes()), std::nullopt);
    // Asks Windows for the wide name directly, since a wrong conversion used for both saving and
    // loading would cancel itself out. A missing file fails here too: INVALID_FILE_ATTRIBUTES has
    // all bits set, the directory bit among them.
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    std::string back;
    EXPECT_EQ(win32_files->read_all(text(target), back), std::nullopt);
    EXPECT_EQ(back, awkward_bytes());
    EXPECT_EQ(listing(dir), std::vector<std::wstring>{target.filename().wstring()});
}

TEST_F(Win32FileSystemTest, LongNamesAndPathsPastMaxPathAreSavedAndLoaded) {
    // The temporary and backup names beside the target must not make it too long, neither the
    // longest name a folder takes nor a path longer than MAX_PATH.
    const std::wstring longest = std::wstring(250, L'n') + L".json";
    fs::path deep = dir;
    while (deep.wstring().size() < MAX_PATH) deep /= std::wstring(40, L'd');
    fs::create_directories(deep);
    // The prefix that lifts the limit, as a user may type it, names a file, not a device.
    const fs::path prefixed = L"\\\\?\\" + (deep / L"a.json").wstring();
    for (const fs::path& target : {dir / longest, deep / L"a.json", deep / longest, prefixed}) {
        SCOPED_TRACE(text(target));
        EXPECT_EQ(win32_files->write_atomic(text(target), "first"), std::nullopt);
        EXPECT_EQ(win32_files->write_atomic(text(target), "second"), std::nullopt);
        std::string back;
        EXPECT_EQ(win32_files->read_all(text(target), back), std::nullopt);
        EXPECT_EQ(back, "second");
    }
    EXPECT_TRUE(win32_files->create_directories(text(deep / L"more" / L"recordings")));
    EXPECT_TRUE(fs::is_directory(deep / L"more" / L"recordings"));
    EXPECT_EQ(listing(dir), (std::vector<std::wstring>{std::wstring(40, L'd'), longest}));

    const std::string too_long = text(dir / (L"x" + longest));
    const auto error = win32_files->write_atomic(too_long, "third");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "The name of \"" + too_long + "\" is too long: a file name can have at most 255 characters.");
}

TEST_F(Win32FileSystemTest, FailedSavesLeaveTheOldFileByteForByte) {
    const fs::path folder_target = dir / L"folder-\u2713.json";
    fs::create_directories(folder_target);
    auto error = win32_files->write_atomic(text(folder_target), "{}");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "\"" + text(folder_target) + "\" is a folder.");
    EXPECT_TRUE(fs::is_directory(folder_target));

    error = win32_files->write_atomic(text(dir / L"gone" / L"a.json"), "{}");
    ASSERT_TRUE(error.has_value());
    // Finding the text at position 0 is a test for a prefix. What follows the colon is left open
    // because the system's own wording varies with its language.
    EXPECT_EQ(error->rfind("Cannot create a file in \"" + text(dir / L"gone") + "\": ", 0), 0u) << *error;

    // The replace itself fails: another program holds the file open without sharing it, or
    // the file is marked read-only.
    const fs::path target = dir / L"held-\u00FC.json";
    put_file(target, awkward_bytes());
    // A share mode of 0 shuts out other opens of the file while this handle lives, which is what
    // makes the replace fail.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    error = win32_files->write_atomic(text(target), "new bytes");
    // Closed before the checks, because the open handle would also keep slurp from reading the
    // file.
    CloseHandle(held);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("Cannot replace \"" + text(target) + "\": ", 0), 0u) << *error;
    EXPECT_NE(error->find("The old file is unchanged."), std::string::npos) << *error;
    EXPECT_EQ(slurp(target), awkward_bytes());

    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    error = win32_files->write_atomic(text(target), "new bytes");
    // The attribute is taken off again so that the fixture can delete the file at the end.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("Cannot replace \"" + text(target) + "\": ", 0), 0u) << *error;
    EXPECT_EQ(slurp(target), awkward_bytes());

    // Only the folder and the held file remain, so none of the failed saves left a temporary or
    // backup file behind.
    EXPECT_EQ(listing(dir), (std::vector<std::wstring>{folder_target.filename().wstring(), target.filename().wstring()}));
}

// The Win32 file system with any of a save's calls made to fail, or to meet another program
// acting between two of them.
class FaultyFileSystem : public Win32FileSystem {
public:
    std::optional<DWORD> disk_room;  // bytes a save may still write
    DWORD fail_flush = 0, fail_close = 0;
    // For move and replace, a hook that returns true makes the call fail without running the real
    // one. One that returns false lets the real call go ahead after whatever the hook did, such as
    // putting a file in the way. An empty hook changes nothing.
    std::function<bool(const wchar_t* from, const wchar_t* to)> move;
    // Unlike the move hook, this one must set the last error itself before it returns true,
    // because _replace adds no code of its own.
    std::function<bool(const wchar_t* target, const wchar_t* backup)> replace;
    std::function<bool(const wchar_t* p)> refuse_delete;
    int backup_deletes_refused = 0;

protected:
    BOOL _write(HANDLE file, const char* data, DWORD size, DWORD* written) override {
        if (!disk_room) return Win32FileSystem::_write(file, data, size, written);
        // A write is first cut down to the room left and still succeeds, as a short write. Only
        // the next one, with no room at all, fails. With room for 200000 bytes, a save of 400000
        // gets exactly half onto the disk.
        if (*disk_room == 0) return _fail(ERROR_DISK_FULL);
        const BOOL wrote = Win32FileSystem::_write(file, data, std::min(size, *disk_room), written);
        *disk_room -= *written;
        return wrote;
    }
    BOOL _flush(HANDLE file) override { return fail_flush ? _fail(fail_flush) : Win32FileSystem::_flush(file); }
    BOOL _close(HANDLE file) override {
        // The handle is really closed even when a failure is to be reported; left open, it could
        // keep the save from deleting its temporary file.
        const BOOL closed = Win32FileSystem::_close(file);
        return fail_close ? _fail(fail_close) : closed;
    }
    BOOL _move(const wchar_t* from, const wchar_t* to, DWORD flags) override {
        if (move && move(from, to)) return _fail(ERROR_ACCESS_DENIED);
        return Win32FileSystem::_move(from, to, flags);
    }
    BOOL _replace(const wchar_t* target, const wchar_t* replacement, const wchar_t* backup) override {
        if (replace && replace(target, backup)) return FALSE;
        return Win32FileSystem::_replace(target, replacement, backup);
    }
    BOOL _delete(const wchar_t* p) override {
        if (refuse_delete && refuse_delete(p)) {
            // Adds 1 for a backup and 0 for other files, so a test can tell how often the save
            // tried in vain to delete a backup.
            backup_deletes_refused += is_backup(p);
            return _fail(ERROR_SHARING_VIOLATION);
        }
        return Win32FileSystem::_delete(p);
    }

private:
    static BOOL _fail(DWORD code) {
        SetLastError(code);
        return FALSE;
    }
};

// ReplaceFileW's own failure after it moved the old file to the backup name.
bool moved_aside(const wchar_t* target, const wchar_t* backup) {
    // Calls Windows directly and so bypasses the move hook, which a test may have set to refuse.
    // The error code is set after the move because the move may change it.
    MoveFileExW(target, backup, 0);
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return true;
}

TEST_F(Win32FileSystemTest, EachFailingStepOfASaveLeavesTheOldFileByteForByte) {
    // Old and new content differ in both length and letters, so a partly written or mixed file
    // cannot pass for the old one.
    const std::string old = awkward_bytes();
    const std::string fresh(400000, 'n');
    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> arm;
        const char* error;  // the message after the target's quoted name
    };
    const Case cases[] = {
        {"the disk fills up halfway through", [](FaultyFileSystem& f) { f.disk_room = 200000; }, " failed: "},
        {"the flush to disk fails", [](FaultyFileSystem& f) { f.fail_flush = ERROR_IO_DEVICE; }, " to disk failed: "},
        {"closing reports a write held back", [](FaultyFileSystem& f) { f.fail_close = ERROR_DISK_FULL; }, " failed: "},
        {"the replace fails and the old file is put back",
         [](FaultyFileSystem& f) { f.replace = moved_aside; }, ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = dir / L"keep-\u2713.json";
        // Written afresh for each case, so one case's outcome cannot carry over into the next.
        put_file(target, old);
        FaultyFileSystem files;
        c.arm(files);
        const auto error = files.write_atomic(text(target), fresh);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("\"" + text(target) + "\"" + c.error), std::string::npos) << *error;
        // The ending is a promise to the user, and the next two checks hold the save to it: same
        // bytes, and no other file in the folder.
        EXPECT_TRUE(error->ends_with(" The old file is unchanged.")) << *error;
        EXPECT_EQ(slurp(target), old);
        EXPECT_EQ(listing(dir), std::vector<std::wstring>{target.filename().wstring()});
    }
}

TEST_F(Win32FileSystemTest, AnOldFileThatCannotBePutBackIsNamedWhereItIs) {
    const fs::path target = dir / L"moved.json";
    put_file(target, awkward_bytes());
    FaultyFileSystem files;
    files.replace = moved_aside;
    // With moves refused as well, the old file cannot return to its own name after moved_aside has
    // renamed it.
    files.move = [](const wchar_t*, const wchar_t*) { return true; };
    const auto error = files.write_atomic(text(target), "new bytes");
    ASSERT_TRUE(error.has_value());
    const std::vector<std::wstring> left = listing(dir);
    // The one file left must be the backup with the old bytes. The new content's temporary file is
    // gone, and the message has to give the backup's real name, since that is now the only copy.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(is_backup(left[0].c_str()));
    EXPECT_EQ(slurp(dir / left[0]), awkward_bytes());
    EXPECT_TRUE(error->ends_with(" The old file is now \"" + text(dir / left[0]) + "\".")) << *error;
    EXPECT_EQ(error->find("unchanged"), std::string::npos) << *error;
}

TEST_F(Win32FileSystemTest, ANewFileNeverReplacesOneAnotherProgramMadeMeanwhile) {
    const fs::path target = dir / L"theirs.json";
    struct Case {
        const char* what;
        bool existed;  // when the save looked
    };
    for (const Case c : {Case{"a new file", false}, Case{"a file that went away during the replace", true}}) {
        SCOPED_TRACE(c.what);
        // Clears away the file that the previous case left under this name.
        fs::remove(target);
        if (c.existed) put_file(target, "old");
        FaultyFileSystem files;
        if (c.existed)
            files.replace = [](const wchar_t* p, const wchar_t*) {
                DeleteFileW(p);
                SetLastError(ERROR_FILE_NOT_FOUND);
                return true;
            };
        // Puts the other program's file in place just before the real move, which then runs
        // because the hook returns false. The save must notice the file at that moment, as its
        // earlier look could not have seen it.
        files.move = [&](const wchar_t*, const wchar_t*) {
            put_file(target, "theirs");
            return false;
        };
        const auto error = files.write_atomic(text(target), "ours");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, "Cannot create \"" + text(target) +
                              "\": another program made a file of that name meanwhile. That file was left as it is.");
        EXPECT_EQ(slurp(target), "theirs");
        EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"theirs.json"});
    }
}

TEST_F(Win32FileSystemTest, MoveFailuresOfANewFileOrAVanishedTargetLeaveNothingBehind) {
    const fs::path target = dir / L"new.json";
    FaultyFileSystem files;
    // With no old file there is nothing to replace, so the refused move is the save's last step
    // and its temporary file must go.
    files.move = [](const wchar_t*, const wchar_t*) { return true; };
    const auto error = files.write_atomic(text(target), "ours");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("Cannot create \"" + text(target) + "\": ", 0), 0u) << *error;
    EXPECT_TRUE(listing(dir).empty());

    // The target vanishes between the look and the replace: the new file simply takes its name.
    put_file(target, "old");
    // The real move has to work again here, because it is what gives the new file the vanished
    // target's name.
    files.move = nullptr;
    files.replace = [](const wchar_t* p, const wchar_t*) {
        DeleteFileW(p);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return true;
    };
    EXPECT_EQ(files.write_atomic(text(target), "ours"), std::nullopt);
    EXPECT_EQ(slurp(target), "ours");
    EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"new.json"});
}

TEST_F(Win32FileSystemTest, ABackupThatCannotBeDeletedIsReusedNotPiledUp) {
    const fs::path target = dir / L"scanned.json";
    put_file(target, "old");
    FaultyFileSystem files;
    // A scanner that lets go after a moment: the delete tried again gets the backup.
    files.refuse_delete = [&](const wchar_t* p) { return is_backup(p) && files.backup_deletes_refused == 0; };
    EXPECT_EQ(files.write_atomic(text(target), "first"), std::nullopt);
    EXPECT_EQ(files.backup_deletes_refused, 1);
    EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"scanned.json"});

    // Now no backup can be deleted at all. Four saves must still succeed and leave two files, the
    // target and a single backup, instead of adding one backup per save.
    files.refuse_delete = [](const wchar_t* p) { return is_backup(p); };
    for (int save = 0; save < 4; ++save) {
        SCOPED_TRACE(save);
        EXPECT_EQ(files.write_atomic(text(target), "save " + std::to_string(save)), std::nullopt);
        EXPECT_EQ(slurp(target), "save " + std::to_string(save));
        EXPECT_EQ(listing(dir).size(), 2u);
    }

    // Once deleting works again, the next save also clears away the backup left by the earlier
    // ones.
    files.refuse_delete = nullptr;
    EXPECT_EQ(files.write_atomic(text(target), "clean"), std::nullopt);
    EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"scanned.json"});
}

TEST_F(Win32FileSystemTest, ReadAllFailsOnMissingFilesAndFoldersNamingThem) {
    // Starts out filled to show that a failed load empties the string, so a caller cannot mistake
    // old content for the file's.
    std::string out = "left over";
    const auto missing = win32_files->read_all(text(dir / L"none-\u2713.json"), out);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->rfind("Cannot open \"" + text(dir / L"none-\u2713.json") + "\": ", 0), 0u) << *missing;
    EXPECT_EQ(out, "");
    const auto folder = win32_files->read_all(text(dir), out);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, "\"" + text(dir) + "\" is a folder.");
}

// A read that does not return (a device opened as a file) is cut off after a while, and the check fails.
std::optional<std::string> read_or_give_up(FileSystem& files, const std::string& path, std::string& out) {
    // Carries the arguments and the result to the thread. It holds references and lives on this
    // function's stack, so the thread must have ended before the function returns.
    struct Read {
        FileSystem& files;
        const std::string& path;
        std::string& out;
        std::optional<std::string> result;
    } read{files, path, out, std::nullopt};
    const auto run = [](void* r) -> DWORD {
        auto& job = *static_cast<Read*>(r);
        job.result = job.files.read_all(job.path, job.out);
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, 0, run, &read, 0, nullptr);
    // Ten seconds is far more than these reads need, so running out of time means that the read is
    // stuck.
    if (WaitForSingleObject(thread, 10000) == WAIT_TIMEOUT) {
        ADD_FAILURE() << "the read of " << path << " did not return";
        TerminateThread(thread, 1);  // stuck in the device for good; only a test may do this
        // This text matches none of the expected messages, so the caller's comparison fails as
        // well.
        read.result = "(given up)";
    }
    CloseHandle(thread);
    return read.result;
}

// Wine's ntdll exports this function and the one in Windows does not.
bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST_F(Win32FileSystemTest, NamesWindowsKeepsForDevicesAreRefusedOnSaveAndLoadAndNothingIsMade) {
    // Without the refusal "aux.json" opens the serial port, whose read never returns.
    for (const wchar_t* name : {L"aux.json", L"CON", L"com1.json", L"LPT\u00b9.json", L"nul .json", L"Prn.json."}) {
        // The names vary what may surround a device name: nothing, an extension, a blank before
        // the dot, a dot at the end, mixed case, and a superscript one as the port number.
        const std::string path = text(dir / name);
        SCOPED_TRACE(path);
        const std::optional<std::string> device = files::reserved_device(path);
        ASSERT_TRUE(device.has_value());
        std::string out = "left over";
        EXPECT_EQ(read_or_give_up(*win32_files, path, out), files::is_a_device(path, *device));
        EXPECT_EQ(out, "");
        // The save must give the same message as the load, built from the path as the caller wrote
        // it.
        EXPECT_EQ(win32_files->write_atomic(path, "{}"), files::is_a_device(path, *device));
    }
    EXPECT_EQ(listing(dir), std::vector<std::wstring>{});
}

TEST_F(Win32FileSystemTest, DevicePathsAndWhatOpensAsNoDiskFileAreRefused) {
    std::vector<std::string> paths = {"\\\\.\\PhysicalDrive0", "//./pipe/quorvel", "\\\\?\\GLOBALROOT\\Device\\Null",
                                      "\\??\\C:\\x.json"};
    // Under Wine the Unix devices show through drive Z: (though GetFileAttributes does not see them): a
    // read of /dev/null would give an empty "recording" and one of /dev/zero would read a gigabyte.
    if (under_wine()) paths.insert(paths.end(), {"Z:\\dev\\null", "Z:\\dev\\zero"});
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string out = "left over";
        EXPECT_EQ(read_or_give_up(*win32_files, path, out), files::not_a_file(path));
        EXPECT_EQ(out, "");
    }
    EXPECT_EQ(win32_files->write_atomic("\\\\.\\pipe\\quorvel", "{}"), files::not_a_file("\\\\.\\pipe\\quorvel"));
}

TEST_F(Win32FileSystemTest, CreateDirectoriesMakesParentsAndAcceptsExistingOnes) {
    EXPECT_TRUE(win32_files->create_directories(text(dir / L"a" / L"\u00FC" / L"recordings")));
    EXPECT_TRUE(fs::is_directory(dir / L"a" / L"\u00FC" / L"recordings"));
    EXPECT_TRUE(win32_files->create_directories(text(dir / L"a")));
    // A slash at the end must not count as one more folder with an empty name.
    EXPECT_TRUE(win32_files->create_directories(text(dir) + "\\b\\"));
    EXPECT_TRUE(fs::is_directory(dir / L"b"));
    put_file(dir / L"file", "x");
    // A file stands where a parent folder is needed, so nothing can be made below it. The next
    // check shows that an existing name is not enough for success: it has to be a folder.
    EXPECT_FALSE(win32_files->create_directories(text(dir / L"file" / L"recordings")));
    EXPECT_FALSE(win32_files->create_directories(text(dir / L"file")));
}

TEST_F(Win32FileSystemTest, PathsJoinAndSplitAtEitherSlash) {
    struct Case {
        const char *folder, *name, *joined, *base;
    };
    const Case cases[] = {
        {"C:\\Quorvel", "recordings", "C:\\Quorvel\\recordings", "recordings"},
        {"C:\\", "a.json", "C:\\a.json", "a.json"},
        {"C:/x/", "\xC3\xBC.json", "C:/x/\xC3\xBC.json", "\xC3\xBC.json"},
        {"\\\\server\\share", "b.json", "\\\\server\\share\\b.json", "b.json"},
        {"", "c.json", "c.json", "c.json"},
    };
    // join adds a backslash only if the folder does not already end in a slash of either kind, and
    // an empty folder gives the bare name. base_name has to undo each join.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        EXPECT_EQ(win32_files->join(c.folder, c.name), c.joined);
        EXPECT_EQ(win32_files->base_name(c.joined), c.base);
    }
    EXPECT_EQ(win32_files->base_name("D:\\a/b\\c.json"), "c.json");
}

TEST(LongPathTest, IsAbsoluteWithBackslashesAndThePrefixThatLiftsMaxPath) {
    // Windows limits a path without the prefix to MAX_PATH unless both the machine and the
    // program opt into long paths; Wine never does, so only the form can be checked here.
    struct Case {
        const char* path;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"C:\\Quorvel\\a.json", L"\\\\?\\C:\\Quorvel\\a.json"},
        {"C:/Quorvel/x/../b.json", L"\\\\?\\C:\\Quorvel\\b.json"},
        {"\\\\server\\share\\c.json", L"\\\\?\\UNC\\server\\share\\c.json"},
        {"\\\\?\\C:\\as\\given", L"\\\\?\\C:\\as\\given"},
        // GetFullPathName turns these into the devices "\\.\AUX" and "\\.\CON": they stay names.
        {"C:\\Quorvel\\aux.json", L"\\\\?\\C:\\Quorvel\\aux.json"},
        {"C:/Quorvel/CON", L"\\\\?\\C:\\Quorvel\\CON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(long_path(c.path), c.expected);
    }
    // A relative path is completed from the current folder before the prefix goes on, because
    // Windows does not resolve relative paths behind that prefix.
    EXPECT_EQ(long_path("rel.json"), L"\\\\?\\" + fs::absolute(L"rel.json").wstring());
}

TEST_F(Win32FileSystemTest, DocumentsAndProgramFoldersAreExistingFolders) {
    EXPECT_TRUE(fs::is_directory(widen(win32_files->documents_folder())));
    const std::string program = program_folder();
    EXPECT_TRUE(fs::is_directory(widen(program)));
    // Ties the result to a known file: the folder must be the one that holds quorvel_tests.exe, so
    // renaming that program means changing this line.
    EXPECT_TRUE(fs::exists(widen(win32_files->join(program, "quorvel_tests.exe")))) << program;
}

}  // namespace
}  // namespace quorvel
