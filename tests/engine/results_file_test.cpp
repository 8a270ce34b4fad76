#include "engine/results_file.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/errors.h"
#include "tests/support/bytes.h"
#include "tests/support/child.h"
#include "tests/support/work_dir.h"

namespace {

using namespace std::chrono_literals;
using qvox::appendResultLine;
using qvox::EInOutError;
using qvox::testing::becomeUnprivileged;
using qvox::testing::inChild;
using qvox::testing::kChildCannotSetUp;
using qvox::testing::readBytes;
using qvox::testing::TempDir;
using qvox::testing::writeBytes;

const std::string kRecord = "Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 ";

// What appendCode gives for an append that succeeds.
constexpr int kSaved = 0;
// A child's answer when the file is not what it should be after the append.
constexpr int kFileChanged = 98;

// The code of the failure that an append raises, or kSaved.
int appendCode(const std::string& path, const std::string& record, std::chrono::milliseconds wait = 2000ms) {
    try {
        appendResultLine(path, record, wait);
        return kSaved;
    } catch (const EInOutError& e) {
        return e.code();
    }
}

TEST(ResultsFile, AbsentOrDirectoryMeansNoResultsAreCollected) {
    TempDir dir;
    appendResultLine(dir.file("q_vox_dat.txt"), kRecord);
    EXPECT_FALSE(std::filesystem::exists(dir.file("q_vox_dat.txt")));

    std::filesystem::create_directory(dir.file("folder"));
    appendResultLine(dir.file("folder"), kRecord);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
}

TEST(ResultsFile, AppendsOneLineAfterWhatIsThere) {
    struct Case {
        std::string before, record, after;
    };
    const std::string longIdentity(700, 'w');
    const std::string western = "Ren\xE9\x65 \xD8stberg \x80";  // Windows-1252 bytes, kept as they are
    const Case cases[] = {
        {"", kRecord, kRecord + "\r\n"},
        {"a: 1\r\nb: 2\r\n", kRecord, "a: 1\r\nb: 2\r\n" + kRecord + "\r\n"},
        {"a: 1\r\nb: 2", kRecord, "a: 1\r\nb: 2" + kRecord + "\r\n"},  // joins the unended line
        {"x\r\n", longIdentity + ": 0: 0: English 10K 0 0 0 0 0: 0 ",
         "x\r\n" + longIdentity + ": 0: 0: English 10K 0 0 0 0 0: 0 \r\n"},
        {"", western + ": 50: 0: English 10K 1 0 0 0 0: 1 ", western + ": 50: 0: English 10K 1 0 0 0 0: 1 \r\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("q_vox_dat.txt");
        writeBytes(path, c.before);
        appendResultLine(path, c.record);
        EXPECT_EQ(readBytes(path), c.after);
    }
    EXPECT_EQ(kRecord.size() + 2, 59u);
}

TEST(ResultsFile, LinkToAFileCounts) {
    TempDir dir;
    writeBytes(dir.file("real.txt"), "");
    std::filesystem::create_symlink(dir.file("real.txt"), dir.file("q_vox_dat.txt"));
    appendResultLine(dir.file("q_vox_dat.txt"), kRecord);
    EXPECT_EQ(readBytes(dir.file("real.txt")), kRecord + "\r\n");
}

TEST(ResultsFile, ReadOnlyFileIsAccessDeniedAndUnchanged) {
    TempDir dir;
    const std::string path = dir.file("q_vox_dat.txt");
    writeBytes(path, "kept\r\n");
    ::chmod(path.c_str(), 0444);
    ::chmod(dir.path().c_str(), 0755);
    // Root writes anything, so the append runs as an ordinary user.
    const int code = inChild([&] { return becomeUnprivileged() ? appendCode(path, kRecord) : kChildCannotSetUp; });
    EXPECT_EQ(code, 5);
    EXPECT_EQ(readBytes(path), "kept\r\n");
}

// A child process holds the lock on the file for `holdFor`, as another copy of
// the program would while it appends; returns its pid once the lock is held.
pid_t holdLock(const std::string& path, std::chrono::milliseconds holdFor) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        (void)!::write(ready[1], "L", 1);
        ::usleep(static_cast<useconds_t>(holdFor.count() * 1000));
        ::_exit(0);
    }
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return pid;
}

TEST(ResultsFile, LockHeldElsewhereFailsWithCode32AfterWaiting) {
    TempDir dir;
    const std::string path = dir.file("q_vox_dat.txt");
    writeBytes(path, "kept\r\n");
    const pid_t holder = holdLock(path, 10s);
    try {
        appendResultLine(path, kRecord, 300ms);
        ADD_FAILURE() << "appended while the file was locked";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.code(), 32);
        EXPECT_STREQ(e.what(), "I/O error 32");
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(readBytes(path), "kept\r\n");
}

TEST(ResultsFile, LockReleasedWhileWaitingSavesTheResult) {
    TempDir dir;
    const std::string path = dir.file("q_vox_dat.txt");
    writeBytes(path, "");
    const pid_t holder = holdLock(path, 200ms);
    appendResultLine(path, kRecord);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(readBytes(path), kRecord + "\r\n");
}

TEST(ResultsFile, FullDiskLeavesNoPartOfTheLine) {
    TempDir dir;
    const std::string mountPoint = dir.file("small");
    std::filesystem::create_directory(mountPoint);
    const std::string path = mountPoint + "/q_vox_dat.txt";
    // A private mount namespace keeps the small file system from outliving the test.
    const int code = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
            return kChildCannotSetUp;
        writeBytes(path, "kept\r\n");
        {
            // Fill the rest of the disk.
            const int fd = ::open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
            const std::string block(4096, 'f');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            ::close(fd);
        }
        const int failure = appendCode(path, std::string(10000, 'r'));
        return readBytes(path) == "kept\r\n" ? failure : kFileChanged;
    });
    if (code == kChildCannotSetUp) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and a mount namespace)";
    EXPECT_EQ(code, 112);
    EXPECT_EQ(qvox::ioMessage(112), "I/O error 112");
}

TEST(ResultsFile, FifoWithoutReaderFailsInsteadOfHanging) {
    TempDir dir;
    const std::string path = dir.file("q_vox_dat.txt");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(appendCode(path, kRecord), 1000 + ENXIO);
}

TEST(ResultsFile, HostErrorsMapToCodesAndMessages) {
    struct Case {
        int err, code;
        const char* message;
    };
    const Case cases[] = {
        {ENOENT, 2, "File not found"},     {EMFILE, 4, "Too many open files"}, {ENFILE, 4, "Too many open files"},
        {EACCES, 5, "File access denied"}, {EROFS, 5, "File access denied"},   {EPERM, 5, "File access denied"},
        {EWOULDBLOCK, 32, "I/O error 32"}, {ENOSPC, 112, "I/O error 112"},     {EDQUOT, 112, "I/O error 112"},
        {EIO, 1005, "I/O error 1005"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qvox::ioCodeForErrno(c.err), c.code) << c.err;
        EXPECT_STREQ(EInOutError(c.code).what(), c.message) << c.err;
    }
    for (auto [code, message] : {std::pair{3, "Invalid filename"}, {100, "Read beyond end of file"},
                                 {101, "Disk full"}, {106, "Invalid numeric input"}})
        EXPECT_EQ(qvox::ioMessage(code), message);
}

}  // namespace
