// The shared test helpers: a broken helper would let other tests pass for
// the wrong reason, or leave later tests in the wrong directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "tests/support/bytes.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"

namespace qvox::testing {
namespace {

namespace fs = std::filesystem;

// Both the resource folder and the work directory itself end up with mode 0 while still current,
// so leaving the scope must first restore the old directory and then let TempDir grant rights back
// before the tree can be removed.
TEST(ScopedWorkDir, ComesBackAndLeavesNothingEvenWhenMadeUnreadable) {
    const fs::path before = fs::current_path();
    fs::path used;
    {
        ScopedWorkDir dir;
        used = dir.path();
        EXPECT_EQ(fs::current_path(), used);
        writeBytes("q_vox_res/english10k.txt", "x");
        ASSERT_EQ(::chmod("q_vox_res", 0), 0);
        ASSERT_EQ(::chmod(used.c_str(), 0), 0);
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(used));
}

TEST(NumberedWordFile, EveryWordTellsItsLineFieldAndLevel) {
    const std::string text = numberedWordFile(120, "012345");
    // Each line is six 15-character items plus CR LF, which makes 92 characters.
    EXPECT_EQ(text.size(), 120u * 92u);
    // The first item is level '0', then the word "l0n001f1", then six blanks to fill 15
    // characters.
    EXPECT_EQ(text.substr(0, 15), "0l0n001f1      ");
    std::set<std::string> words;
    for (int line = 1; line <= 120; line += 17) {
        for (int field = 1; field <= 6; ++field) {
            const std::string item = text.substr(static_cast<std::size_t>((line - 1) * 92 + (field - 1) * 15), 15);
            // The word starts after the level character and ends at the first blank. In the first
            // item the blank is at index 9, which gives a length of 8.
            const std::string word = item.substr(1, item.find(' ') - 1);
            const auto origin = originOf(word);
            ASSERT_TRUE(origin) << word;
            // The levels are "012345", so field f carries level digit f - 1.
            EXPECT_EQ(*origin, (WordOrigin{static_cast<char>('0' + field - 1), line, field}));
            EXPECT_EQ(item[0], origin->level);
            EXPECT_TRUE(words.insert(word).second);
        }
    }
    // The line number has no width limit when read back, so a four-digit line still parses.
    EXPECT_EQ(originOf("l1n1000f2"), (WordOrigin{'1', 1000, 2}));
    // "l1n001f23" fails because %1d reads only the 2 and leaves the 3 unconsumed.
    for (const char* other : {"", "teacher", "l1n001f", "l1n001f23"}) EXPECT_FALSE(originOf(other)) << other;
}

}  // namespace
}  // namespace qvox::testing
