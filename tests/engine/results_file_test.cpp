/*
 * Checks appendResultLine, which adds one CR LF ended record to the results file. It returns true
 * when the record is written and false when nothing usable stands at the name, and throws an
 * EInOutError carrying a numeric code otherwise. Failures are staged with permissions, links,
 * FIFOs, locks held by HeldLock, a small tmpfs, file-size limits and system calls failed by a
 * seccomp filter; cases that depend on permissions run in a child that drops root. Each failing
 * case also checks that the file is left byte for byte as it was.
 */
#include "engine/results_file.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
#include "tests/support/held_lock.h"
#include "tests/support/syscall_fault.h"
#include "tests/support/work_dir.h"

namespace {

using namespace std::chrono_literals;
using qvox::appendResultLine;
using qvox::EInOutError;
using qvox::testing::becomeUnprivileged;
using qvox::testing::readBytes;
using qvox::testing::TempDir;
using qvox::testing::writeBytes;

// 57 characters; with CR LF the appended line is 59 bytes, as checked below.
const std::string kRecord = "Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 ";

enum class Outcome {
    Saved,
    Absent,
    Failed
};

// An outcome as a text that names the code of a failure: "failed 1040".
std::string describe(Outcome outcome, int code = 0) {
    switch (outcome) {
    case Outcome::Saved: return "saved";
    case Outcome::Absent: return "absent";
    case Outcome::Failed: break;
    }
    // Only a failure carries its code; saved and absent ignore it.
    return "failed " + std::to_string(code);
}

// Folds the three results of an append into one text, so a child process can return it and a table
// can compare it; the wait defaults to 2 s.
std::string appendOutcome(const std::string& path, const std::string& record = kRecord,
                          std::chrono::milliseconds wait = 2000ms) {
    try {
        return describe(appendResultLine(path, record, wait) ? Outcome::Saved : Outcome::Absent);
    } catch (const EInOutError& e) {
        return describe(Outcome::Failed, e.code());
    }
}

// What stands at the results file's name.
enum class Entry {
    Nothing,
    Directory,
    DanglingLink,
    FileForAFolder,
    LinkIntoClosedDirectory,
    LinkLoop,
    UnreadableWorkDir
};

// Only a name with nothing usable behind it counts as absent: no entry, a directory, a link to
// nothing, or a path through a plain file. A name that cannot be checked fails: a link into a
// directory the user cannot search gives 5, a loop of links 1000 + ELOOP, and a relative name in a
// working directory of mode 0 gives 5.
TEST(ResultsFile, OnlyNoSuchEntryMeansAbsentAndAnUncheckableNameFails) {
    struct Case {
        const char* name;
        Entry entry;
        Outcome outcome;
        int code;
    };
    const Case cases[] = {
        {"no entry", Entry::Nothing, Outcome::Absent, 0},
        {"a directory", Entry::Directory, Outcome::Absent, 0},
        {"a link to nothing", Entry::DanglingLink, Outcome::Absent, 0},
        {"a file where a folder should be", Entry::FileForAFolder, Outcome::Absent, 0},
        {"a link into a directory the user cannot enter", Entry::LinkIntoClosedDirectory, Outcome::Failed, 5},
        {"a link loop", Entry::LinkLoop, Outcome::Failed, 1000 + ELOOP},
        {"a working directory made unreadable", Entry::UnreadableWorkDir, Outcome::Failed, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        std::string path = dir.file("q_vox_dat.txt");
        std::string kept;  // a file the append must leave as it is
        switch (c.entry) {
        case Entry::Nothing: break;
        // The directory must stay empty: no file is made inside it.
        case Entry::Directory: std::filesystem::create_directory(path); break;
        case Entry::DanglingLink: std::filesystem::create_symlink(dir.file("gone.txt"), path); break;
        case Entry::FileForAFolder:
            writeBytes(dir.file("plain"), "");
            // plain is a regular file, so no path through it can exist.
            path = dir.file("plain/q_vox_dat.txt");
            break;
        case Entry::LinkIntoClosedDirectory:
            kept = dir.file("closed/q_vox_dat.txt");
            writeBytes(kept, "kept\r\n");
            ::chmod(dir.file("closed").c_str(), 0);
            std::filesystem::create_symlink(kept, path);
            break;
        case Entry::LinkLoop:
            std::filesystem::create_symlink(dir.file("other.txt"), path);
            // Each link names the other, so following either never ends.
            std::filesystem::create_symlink(path, dir.file("other.txt"));
            break;
        case Entry::UnreadableWorkDir:
            kept = dir.file("work/q_vox_dat.txt");
            writeBytes(kept, "kept\r\n");
            // The unprivileged taker owns the directory, as a lab account would.
            if (::geteuid() == 0) ::chown(dir.file("work").c_str(), 65534, 65534);
            break;
        }
        // Root enters every directory, so the append runs as an ordinary user.
        const std::string outcome = qvox::testing::inChildText([&] {
            if (!becomeUnprivileged()) return std::string("cannot drop root");
            if (c.entry != Entry::UnreadableWorkDir) return appendOutcome(path);
            // After moving into work, its own mode is set to 0, so the relative name cannot be
            // looked up.
            if (::chdir(dir.file("work").c_str()) != 0 || ::chmod(".", 0) != 0) return std::string("cannot set up");
            return appendOutcome("q_vox_dat.txt");
        });
        EXPECT_EQ(outcome, describe(c.outcome, c.code));
        if (c.entry == Entry::Nothing) {
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        if (c.entry == Entry::Directory) {
            EXPECT_TRUE(std::filesystem::is_empty(path));
        }
        // Gives the kept file's directory back its permissions so the test process can read the
        // file and confirm it was not touched.
        if (!kept.empty()) {
            ::chmod(std::filesystem::path(kept).parent_path().c_str(), 0755);
            EXPECT_EQ(readBytes(kept), "kept\r\n");
        }
    }
}

// The line goes after the last byte, and no missing line end is supplied before it, so the record
// joins an unended last line. A 700-character identity and non-UTF-8 bytes go in unchanged.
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

// A link to a plain file is followed, and the line lands in the target.
TEST(ResultsFile, LinkToAFileCounts) {
    TempDir dir;
    writeBytes(dir.file("real.txt"), "");
    std::filesystem::create_symlink(dir.file("real.txt"), dir.file("q_vox_dat.txt"));
    appendResultLine(dir.file("q_vox_dat.txt"), kRecord);
    EXPECT_EQ(readBytes(dir.file("real.txt")), kRecord + "\r\n");
}

// A read-only file fails with 5 and keeps its content.
TEST(ResultsFile, ReadOnlyFileIsAccessDeniedAndUnchanged) {
    TempDir dir;
    const std::string path = dir.file("q_vox_dat.txt");
    writeBytes(path, "kept\r\n");
    ::chmod(path.c_str(), 0444);
    ::chmod(dir.path().c_str(), 0755);
    // Root writes anything, so the append runs as an ordinary user.
    const std::string outcome =
        qvox::testing::inChildText([&] { return becomeUnprivileged() ? appendOutcome(path) : "cannot drop root"; });
    EXPECT_EQ(outcome, describe(Outcome::Failed, 5));
    EXPECT_EQ(readBytes(path), "kept\r\n");
}

// While another holder keeps the lock for the whole 300 ms wait, the append gives up with 32 and
// writes nothing.
TEST(ResultsFile, LockHeldElsewhereFailsWithCode32AfterWaiting) {
    TempDir dir;
    const std::string path = dir.file("q_vox_dat.txt");
    writeBytes(path, "kept\r\n");
    {
        const qvox::testing::HeldLock holder(path);
        try {
            appendResultLine(path, kRecord, 300ms);
            ADD_FAILURE() << "appended while the file was locked";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.code(), 32);
            EXPECT_STREQ(e.what(), "I/O error 32");
        }
    }
    EXPECT_EQ(readBytes(path), "kept\r\n");
}

TEST(ResultsFile, LockReleasedWhileWaitingSavesTheResult) {
    TempDir dir;
    const std::string path = dir.file("q_vox_dat.txt");
    writeBytes(path, "");
    // This holder lets go after 200 ms, inside the 2 s default wait, so the append waits and then
    // succeeds.
    qvox::testing::HeldLock holder(path, 200ms);
    appendResultLine(path, kRecord);
    // Joins the holder before the file is read.
    holder.waitForRelease();
    EXPECT_EQ(readBytes(path), kRecord + "\r\n");
}

// What stops a write partway.
enum class Limit {
    FullDisk,
    FileSizeLimitMidLine,
    FileSizeLimitReached
};

// However the write is stopped, the result is 112 and the file keeps only its old bytes, even
// where part of the line had already gone in.
TEST(ResultsFile, AWriteStoppedByALimitLeavesNoPartOfTheLine) {
    struct Case {
        const char* name;
        Limit limit;
    };
    const Case cases[] = {
        {"full disk", Limit::FullDisk},
        {"file-size limit inside the line", Limit::FileSizeLimitMidLine},
        {"file-size limit already reached", Limit::FileSizeLimitReached},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string mountPoint = dir.file("small");
        std::filesystem::create_directory(mountPoint);
        const std::string path = mountPoint + "/q_vox_dat.txt";
        writeBytes(path, "kept\r\n");
        const std::string outcome = qvox::testing::inChildText([&]() -> std::string {
            if (c.limit == Limit::FullDisk) {
                // A private mount namespace keeps the small file system from outliving the test.
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
                    return "cannot mount";
                // The tmpfs now hides the first file, so kept is written again on the small file
                // system.
                writeBytes(path, "kept\r\n");
                // Fills the tmpfs until a write fails, leaving no room for the append.
                const int fd = ::open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
                const std::string block(4096, 'f');
                while (::write(fd, block.data(), block.size()) > 0) {}
                ::close(fd);
            } else {
                // Without SIGXFSZ ignored, the limit kills the child here.
                const rlim_t size = c.limit == Limit::FileSizeLimitMidLine ? 6 + 20 : 6;
                const rlimit limit{size, size};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "cannot limit";
            }
            // A 10,000-byte record, larger than either limit and than the room left on the tmpfs.
            const std::string outcome = appendOutcome(path, std::string(10000, 'r'));
            // A change to the file is added to the text, so the comparison catches it.
            return outcome + (readBytes(path) == "kept\r\n" ? "" : ", file changed");
        });
        if (outcome == "cannot mount")
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and a mount namespace)";
        EXPECT_EQ(outcome, describe(Outcome::Failed, 112));
    }
    // 112 has no message of its own, only its number.
    EXPECT_EQ(qvox::ioMessage(112), "I/O error 112");
}

// The system call that fails.
enum class Call {
    Write,
    Fsync,
    Close
};

// Success means the whole line is in the file, failure that the file is as it
// was: also where the last step, the close, fails after the line is synced.
TEST(ResultsFile, AFailedCallLeavesTheFileAsTheMessageSays) {
    struct Case {
        const char* name;
        Call call;
        int err;
        Outcome outcome;
        int code;
    };
    // EIO in a write or fsync fails with 1005 and leaves no line. An fsync refused with EINVAL is
    // taken as done, and a close that fails after the sync still counts as saved, with the line in
    // the file.
    const Case cases[] = {
        {"write fails", Call::Write, EIO, Outcome::Failed, 1005},
        {"fsync fails", Call::Fsync, EIO, Outcome::Failed, 1005},
        {"fsync not supported", Call::Fsync, EINVAL, Outcome::Saved, 0},
        {"close fails after the line is synced", Call::Close, EIO, Outcome::Saved, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("q_vox_dat.txt");
        writeBytes(path, "kept\r\n");
        // The raw call number the seccomp filter matches.
        const long number = c.call == Call::Write ? __NR_write : c.call == Call::Fsync ? __NR_fsync : __NR_close;
        const std::string outcome = qvox::testing::inChildText([&] {
            // The append's file gets the next free descriptor.
            if (!qvox::testing::failSyscallOn(number, qvox::testing::nextDescriptor(), c.err))
                return std::string("cannot inject");
            return appendOutcome(path);
        });
        if (outcome == "cannot inject") GTEST_SKIP() << "the kernel refuses seccomp filters here";
        EXPECT_EQ(outcome, describe(c.outcome, c.code));
        // Saved cases must hold the whole line, failed ones only the kept bytes.
        EXPECT_EQ(readBytes(path), c.outcome == Outcome::Saved ? "kept\r\n" + kRecord + "\r\n" : "kept\r\n");
    }
}

// A FIFO of that name: neither may hang the window, and neither is a lock.
enum class Reader {
    None,
    BehindAFullPipe
};

// An append to a FIFO must return an error, not block. With no reader the open fails with ENXIO;
// behind a full pipe the write fails with EAGAIN. Each is reported as 1000 plus the errno.
TEST(ResultsFile, FifoFailsInsteadOfHanging) {
    struct Case {
        const char* name;
        Reader reader;
        int code;
    };
    const Case cases[] = {
        {"nobody reads", Reader::None, 1000 + ENXIO},
        {"the pipe is full", Reader::BehindAFullPipe, 1000 + EAGAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("q_vox_dat.txt");
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        int reader = -1;
        if (c.reader == Reader::BehindAFullPipe) {
            // Opened non-blocking so this open does not wait for a writer, and kept open so the
            // filler can write until the pipe is full.
            reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            const int filler = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(filler, 0);
            const std::string block(4096, 'f');
            // Writes until the pipe takes no more, so the append's write would have to wait.
            while (::write(filler, block.data(), block.size()) > 0) {}
            ::close(filler);
        }
        EXPECT_EQ(appendOutcome(path), describe(Outcome::Failed, c.code));
        if (reader >= 0) ::close(reader);
    }
}

// A few errno values map to the small codes 2, 4, 5, 32 and 112, grouping related errors such as
// EACCES, EROFS and EPERM under 5; the rest become 1000 plus the errno. Of these codes only 2, 4
// and 5 have named messages; the others read I/O error and the code.
TEST(ResultsFile, HostErrorsMapToCodesAndMessages) {
    struct Case {
        int err, code;
        const char* message;
    };
    const Case cases[] = {
        {ENOENT, 2, "File not found"},     {EMFILE, 4, "Too many open files"}, {ENFILE, 4, "Too many open files"},
        {EACCES, 5, "File access denied"}, {EROFS, 5, "File access denied"},   {EPERM, 5, "File access denied"},
        {ETXTBSY, 32, "I/O error 32"},     {ENOSPC, 112, "I/O error 112"},     {EDQUOT, 112, "I/O error 112"},
        {EFBIG, 112, "I/O error 112"},     {EIO, 1005, "I/O error 1005"},      {EAGAIN, 1011, "I/O error 1011"},
        {ELOOP, 1040, "I/O error 1040"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qvox::ioCodeForErrno(c.err), c.code) << c.err;
        EXPECT_STREQ(EInOutError(c.code).what(), c.message) << c.err;
    }
    // Codes that no errno here maps to still have their own messages.
    for (auto [code, message] : {std::pair{3, "Invalid filename"},
                                 {100, "Read beyond end of file"},
                                 {101, "Disk full"},
                                 {106, "Invalid numeric input"}})
        EXPECT_EQ(qvox::ioMessage(code), message);
}

}  // namespace
