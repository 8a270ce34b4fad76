// The server keeps the word file between requests; an edit to the file must
// still reach the next test, and a file gone must fail the request, not be
// served from memory as if nothing happened.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/errors.h"
#include "server/no_wait.h"
#include "server/static_files.h"
#include "server/word_file_cache.h"
#include "tests/support/bytes.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"

namespace qvox::server {
namespace {

using testing::numberedWordFile;

TEST(WordFileCache, KeepsTheListUntilTheFileChangesAndFailsWhileItIsGone) {
    testing::TempDir dir;
    const std::string path = dir.file("english10k.txt");
    testing::writeBytes(path, numberedWordFile(130));
    // Only a file whose last change is a few seconds past is kept.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    WordFileCache words(path);

    const auto first = words.list();
    EXPECT_EQ(first->size(), 130u);
    EXPECT_EQ(words.list(), first) << "an unchanged file is not read again";

    // Same size, other bytes: an edit in place is seen by its times.
    std::string edited = numberedWordFile(130);
    edited[1] = 'X';
    testing::writeBytes(path, edited);
    const auto second = words.list();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->lineAt(0).substr(0, 2), edited.substr(0, 2));
    EXPECT_NE(words.list(), second) << "a file changed just now is read again";

    std::filesystem::remove(path);
    EXPECT_THROW(words.list(), EFOpenError);
    EXPECT_THROW(words.list(), EFOpenError) << "a missing file is never served from memory";

    testing::writeBytes(path, numberedWordFile(125));
    EXPECT_EQ(words.list()->size(), 125u);
}

// An I/O thread answering a request itself must never stop to read a file:
// a word file or a page's file not yet in memory (or changed) is left to a
// worker, and once there it is served without waiting.
TEST(NoWaiting, AFileToReadIsLeftToAWorkerAndOneInMemoryIsServed) {
    testing::TempDir dir;
    const std::string path = dir.file("english10k.txt");
    testing::writeBytes(path, numberedWordFile(130));
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    WordFileCache words(path);
    std::filesystem::create_directories(dir.file("web/take"));
    testing::writeBytes(dir.file("web/take/app.js"), "let a;");
    const StaticFiles files(dir.file("web"));
    {
        NoWaiting ioThread;
        EXPECT_THROW(words.list(), WouldWait);
        EXPECT_THROW(files.find("/app.js"), WouldWait);
    }
    const auto list = words.list();
    ASSERT_TRUE(files.find("/app.js"));
    NoWaiting ioThread;
    EXPECT_EQ(words.list(), list);
    EXPECT_EQ(*files.find("/app.js")->body, "let a;");
    EXPECT_FALSE(files.find("/missing.js"));
}

}  // namespace
}  // namespace qvox::server
