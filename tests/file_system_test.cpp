#include "os/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <future>
#include <optional>

#include "files_on_disk.h"
#include "os/file_system_shared.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

fs::path u8(const char8_t* text) { return fs::path(text); }

// The file system takes and gives paths as UTF-8 text.
std::string text(const fs::path& p) {
    const std::u8string u8text = p.u8string();
    return std::string(u8text.begin(), u8text.end());
}

std::vector<fs::path> listing(const fs::path& dir) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

// Bytes no text file would hold, so a stray newline translation or cut would show.
std::string awkward_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    s += "\r\n\n\r";
    s += std::string(200000, 'q');
    return s;
}

class StdFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir = fs::temp_directory_path() / ("quorvel-fs-" + std::to_string(stamp));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// Saves that stop partway, like a disk that fills up.
class FailingFileSystem : public StdFileSystem {
public:
    enum class Fail { write, flush };
    explicit FailingFileSystem(Fail where) : _where(where) {}

protected:
    int _write_all(int fd, std::string_view bytes) override {
        if (_where != Fail::write) return StdFileSystem::_write_all(fd, bytes);
        StdFileSystem::_write_all(fd, bytes.substr(0, bytes.size() / 2));
        return ENOSPC;
    }
    int _flush(int fd) override { return _where == Fail::flush ? EIO : StdFileSystem::_flush(fd); }

private:
    Fail _where;
};

TEST_F(StdFileSystemTest, WriteAtomicCreatesAFileWithExactlyTheBytes) {
    StdFileSystem files;
    for (const std::string& bytes : {awkward_bytes(), std::string()}) {
        const fs::path target = dir / "new.json";
        fs::remove(target);
        EXPECT_EQ(files.write_atomic(text(target), bytes), std::nullopt);
        EXPECT_EQ(slurp(target), bytes);
        EXPECT_EQ(listing(dir), std::vector<fs::path>{"new.json"});
    }
}

TEST_F(StdFileSystemTest, WriteAtomicReplacesAnExistingFileAndLeavesNothingElse) {
    StdFileSystem files;
    const fs::path target = dir / "take.json";
    put_file(target, std::string(100000, 'o'));
    EXPECT_EQ(files.write_atomic(text(target), "short"), std::nullopt);
    EXPECT_EQ(slurp(target), "short");
    EXPECT_EQ(listing(dir), std::vector<fs::path>{"take.json"});
}

TEST_F(StdFileSystemTest, WriteAtomicTakesUnicodeFileNames) {
    StdFileSystem files;
    const fs::path target = dir / u8(u8"Aufnahme-ü-✓.json");
    EXPECT_EQ(files.write_atomic(text(target), "{}"), std::nullopt);
    EXPECT_EQ(files.write_atomic(text(target), "{\"events\": []}"), std::nullopt);
    std::string back;
    EXPECT_EQ(files.read_all(text(target), back), std::nullopt);
    EXPECT_EQ(back, "{\"events\": []}");
    EXPECT_EQ(listing(dir), std::vector<fs::path>{u8(u8"Aufnahme-ü-✓.json")});
}

TEST_F(StdFileSystemTest, FailedSavesLeaveTheOldFileByteForByte) {
    const std::string old = awkward_bytes();
    const std::string fresh = std::string(300000, 'n');
    struct Case {
        const char* what;
        FailingFileSystem::Fail where;
        const char* reason;
    };
    const Case cases[] = {
        {"the disk fills up while writing", FailingFileSystem::Fail::write, "No space left on device"},
        {"the flush to disk fails", FailingFileSystem::Fail::flush, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = dir / u8(u8"keep-✓.json");
        put_file(target, old);
        FailingFileSystem files(c.where);
        const auto error = files.write_atomic(text(target), fresh);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(text(target)), std::string::npos) << *error;
        EXPECT_NE(error->find("The old file is unchanged."), std::string::npos) << *error;
#ifndef _WIN32
        EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
#endif
        EXPECT_EQ(slurp(target), old);
        EXPECT_EQ(listing(dir), std::vector<fs::path>{u8(u8"keep-✓.json")});
    }
}

TEST_F(StdFileSystemTest, SavesThatCannotStartFailWithTheirReason) {
    StdFileSystem files;
    put_file(dir / "plain", "x");
    fs::create_directories(dir / "folder.json");
    struct Case {
        const char* what;
        fs::path target;
        std::string error;
    };
    std::vector<Case> cases = {
        {"the target is a folder", dir / "folder.json", "\"" + text(dir / "folder.json") + "\" is a folder."},
        {"the folder is missing", dir / "gone" / "a.json", "Cannot create a file in \"" + text(dir / "gone") + "\": "},
        {"the folder is a file", dir / "plain" / "a.json", "Cannot create a file in \"" + text(dir / "plain") + "\": "},
    };
#ifndef _WIN32
    const fs::path deep = dir / std::string(300, 'f') / "a.json";
    cases.push_back({"a folder's name is too long", deep, "The path \"" + text(deep) + "\" is too long: File name too long."});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = files.write_atomic(text(c.target), "{}");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->substr(0, c.error.size()), c.error);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.json"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.json"));
    EXPECT_EQ(slurp(dir / "plain"), "x");
    EXPECT_EQ(listing(dir).size(), 2u);
}

TEST_F(StdFileSystemTest, NamesUpToTheLongestAFolderTakesAreSavedAndLongerOnesAreNamedAsTheFault) {
    // The temporary file beside the target must not need a longer name than the target's own.
#ifdef _WIN32
    const std::string longest = std::string(250, 'n') + ".json";
    const char* const units = "characters";
#else
    const std::string longest = std::string(70, 'n') + text(u8(u8"✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓✓")) + ".json";
    const char* const units = "bytes";
#endif
#ifndef _WIN32
    ASSERT_EQ(longest.size(), 255u);
#endif
    StdFileSystem files;
    const std::string target = text(dir / u8(reinterpret_cast<const char8_t*>(longest.c_str())));
    EXPECT_EQ(files.write_atomic(target, "first"), std::nullopt);
    EXPECT_EQ(files.write_atomic(target, "second"), std::nullopt);
    std::string back;
    EXPECT_EQ(files.read_all(target, back), std::nullopt);
    EXPECT_EQ(back, "second");
    EXPECT_EQ(listing(dir).size(), 1u);

    const std::string too_long = text(dir / ("x" + longest));
    const auto error = files.write_atomic(too_long, "third");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "The name of \"" + too_long + "\" is too long: a file name can have at most 255 " + units + ".");
    EXPECT_EQ(listing(dir).size(), 1u);
}

#ifndef _WIN32
// Runs save in a child process without root's right to ignore permissions, and gives back its
// answer; as any other user it runs in place.
std::optional<std::string> save_as_ordinary_user(const std::function<std::optional<std::string>()>& save) {
    if (geteuid() != 0) return save();
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
        const auto error = save();
        const std::string answer = error ? "E" + *error : "-";
        _exit(write(pipe_ends[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size()) ? 0 : 3);
    }
    close(pipe_ends[1]);
    std::string answer;
    char buf[512];
    for (ssize_t n; (n = read(pipe_ends[0], buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + std::to_string(status);
    if (answer == "-") return std::nullopt;
    return answer.substr(1);
}

TEST_F(StdFileSystemTest, AReadOnlyFolderRefusesTheSaveAndKeepsTheOldFile) {
    StdFileSystem files;
    const fs::path target = dir / "old.json";
    put_file(target, "old bytes");
    // Everyone may read the folder and its file, nobody may write into it.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const auto error = save_as_ordinary_user([&] { return files.write_atomic(text(target), "new bytes"); });
    fs::permissions(dir, fs::perms::owner_all);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "Cannot create a file in \"" + text(dir) + "\": Permission denied. The old file is unchanged.");
    EXPECT_EQ(slurp(target), "old bytes");
    EXPECT_EQ(listing(dir), std::vector<fs::path>{"old.json"});
}

TEST_F(StdFileSystemTest, AReplacedFileKeepsItsPermissions) {
    StdFileSystem files;
    const fs::path target = dir / "mode.json";
    put_file(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(files.write_atomic(text(target), "new"), std::nullopt);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
#endif

TEST_F(StdFileSystemTest, ReadAllGivesTheExactBytes) {
    StdFileSystem files;
    const fs::path target = dir / "in.json";
    put_file(target, awkward_bytes());
    std::string out = "left over";
    EXPECT_EQ(files.read_all(text(target), out), std::nullopt);
    EXPECT_EQ(out, awkward_bytes());

    put_file(target, "");
    EXPECT_EQ(files.read_all(text(target), out), std::nullopt);
    EXPECT_EQ(out, "");
}

TEST_F(StdFileSystemTest, ReadAllFailsOnMissingFilesAndFoldersNamingThem) {
    StdFileSystem files;
    std::string out = "left over";
    const auto missing = files.read_all(text(dir / "none.json"), out);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->rfind("Cannot open \"" + text(dir / "none.json") + "\": ", 0), 0u) << *missing;
    EXPECT_EQ(out, "");

    const auto folder = files.read_all(text(dir), out);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, "\"" + text(dir) + "\" is a folder.");
}

TEST(ReservedDevice, NamesWindowsKeepsForDevicesWhateverTheirCaseExtensionOrTrailingDotsAndSpaces) {
    struct Case {
        const char* path;
        const char* device;  // nullptr: the name can be a file's
    };
    const Case cases[] = {
        {"aux.json", "AUX"},
        {"C:\\Quorvel\\recordings\\CON", "CON"},
        {"/home/u/recordings/com1.json", "COM1"},
        {"prn", "PRN"},
        {"Nul.tar.gz", "NUL"},
        {"lpt9.json", "LPT9"},
        {"COM0", "COM0"},
        {"LPT0.txt", "LPT0"},
        {"com\u00b9.json", "COM\u00b9"},
        {"LPT\u00b2", "LPT\u00b2"},
        {"lpt\u00b3.json", "LPT\u00b3"},
        {"con.", "CON"},
        {"aux...", "AUX"},
        {"nul   ", "NUL"},
        {"con  .json", "CON"},
        {"aux.json. . ", "AUX"},
        {"COM1:", "COM1"},
        {"d:/x/Aux", "AUX"},
        // Files' names, all of them.
        {"auxiliary.json", nullptr},
        {"com10.json", nullptr},
        {"com.json", nullptr},
        {"lpt\u00b4.json", nullptr},
        {"com\u2074", nullptr},
        {" aux.json", nullptr},
        {"my con.json", nullptr},
        {"con_1.json", nullptr},
        {"C:\\aux\\macro.json", nullptr},
        {".aux", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<std::string> device = files::reserved_device(c.path);
        if (c.device == nullptr)
            EXPECT_EQ(device, std::nullopt);
        else
            EXPECT_EQ(device, std::optional<std::string>(c.device));
    }
    EXPECT_EQ(files::is_a_device("C:\\r\\aux.json", "AUX"),
              "\"C:\\r\\aux.json\" cannot be a file: Windows keeps the name AUX for a device, whatever the "
              "extension. Choose another name.");
}

#ifdef _WIN32
TEST_F(StdFileSystemTest, NamesWindowsKeepsForDevicesAreRefusedOnSaveAndLoad) {
    StdFileSystem files;
    for (const char* name : {"aux.json", "CON", "com1.json", "nul .json"}) {
        SCOPED_TRACE(name);
        const std::string path = text(dir / name);
        const std::string refused = files::is_a_device(path, *files::reserved_device(name));
        std::string out = "left over";
        EXPECT_EQ(files.read_all(path, out), refused);
        EXPECT_EQ(out, "");
        EXPECT_EQ(files.write_atomic(path, "{}"), refused);
    }
    EXPECT_TRUE(listing(dir).empty());
}
#else
// Run apart, so that a load that did wait for a FIFO's writer fails instead of hanging the tests.
std::optional<std::string> read_all_or_give_up(StdFileSystem& files, const fs::path& p, const fs::path& fifo) {
    std::string out = "left over";
    auto reading = std::async(std::launch::async, [&] { return files.read_all(text(p), out); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the load of " << p << " waited";
        // A writer that comes and goes lets the open return and the read end.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    std::optional<std::string> got = reading.get();
    EXPECT_EQ(out, "");
    return got;
}

TEST_F(StdFileSystemTest, ReadAllRefusesWhatIsNotARegularFileWithoutWaitingForIt) {
    StdFileSystem files;
    const fs::path fifo = dir / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& p : {fifo, fs::path("/dev/null")}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(read_all_or_give_up(files, p, fifo), files::not_a_file(text(p)));
    }
    EXPECT_EQ(files::not_a_file("/dev/null"), "\"/dev/null\" is not a file but a device, a pipe or a socket.");
}

TEST_F(StdFileSystemTest, ASaveNeverTakesThePlaceOfAFifo) {
    StdFileSystem files;
    const fs::path fifo = dir / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(files.write_atomic(text(fifo), "{}"), files::not_a_file(text(fifo)));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(listing(dir), std::vector<fs::path>{"pipe.json"});
}
#endif

TEST_F(StdFileSystemTest, CreateDirectoriesMakesParentsAndAcceptsExistingOnes) {
    StdFileSystem files;
    EXPECT_TRUE(files.create_directories(text(dir / "a" / u8(u8"ü") / "recordings")));
    EXPECT_TRUE(fs::is_directory(dir / "a" / u8(u8"ü") / "recordings"));
    EXPECT_TRUE(files.create_directories(text(dir / "a")));
    put_file(dir / "file", "x");
    EXPECT_FALSE(files.create_directories(text(dir / "file" / "recordings")));
    EXPECT_FALSE(files.create_directories(text(dir / "file")));
}

TEST_F(StdFileSystemTest, DocumentsFolderIsAnExistingFolder) {
    StdFileSystem files;
    EXPECT_TRUE(fs::is_directory(u8(reinterpret_cast<const char8_t*>(files.documents_folder().c_str()))));
}

}  // namespace
}  // namespace quorvel
