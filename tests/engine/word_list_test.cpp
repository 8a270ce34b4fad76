/*
 * Tests the engine's word list, which holds a text as lines: how text is split into lines, how a
 * file is loaded into the list, how the list is shuffled and how an item line is split into
 * fields, a level and a word. The loading tests check that each failure (a file that cannot be
 * opened, one over kWordListCapacity, one with no end, too little memory) throws and leaves the
 * lines the list held before. The shuffle tests seed a SeededRandom with a code and check that the
 * order it gives is fixed and that lines past the 120th stay put. Files are written into a TempDir
 * with writeBytes. The memory test lowers the process's address-space limit, so it runs in a child
 * process.
 */
#include "engine/word_list.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "tests/support/bytes.h"
#include "tests/support/work_dir.h"

namespace {

using namespace std::string_literals;
using qvox::WordList;
using qvox::testing::TempDir;
using qvox::testing::writeBytes;
using Lines = std::vector<std::string>;

// Each case pairs raw text with the lines splitLines must return. CR LF counts as one break only
// in that order, so LF CR and CR CR LF each leave an empty line in between.
TEST(WordListLines, LineBreaks) {
    struct Case {
        std::string text;
        Lines lines;
    };
    // The NUL cases need the s suffix: a plain literal turned into std::string would stop at its
    // first NUL, and splitLines would never see the bytes that follow it.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},        // no final break
        {"a\n\rb", {"a", "", "b"}},    // LF CR is two breaks
        {"a\r\r\nb", {"a", "", "b"}},  // CR CR LF is two breaks
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {"a\r\nb\0c\r\nd"s, {"a", "b"}},  // NUL ends the text
        {"\0a\r\n"s, {}},
    };
    // PrintToString escapes the control bytes, so a failing case shows which breaks it had.
    for (const auto& c : cases) EXPECT_EQ(qvox::splitLines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(WordListLoad, ReadsTheFileAsLines) {
    TempDir dir;
    const std::string path = dir.file("words.txt");
    // The same four lines are written with each kind of break. The doubled break gives the empty
    // third line, and the final break adds no empty fifth line.
    for (const char* brk : {"\r\n", "\n", "\r"}) {
        writeBytes(path, "one"s + brk + "two" + brk + brk + "four" + brk);
        WordList list;
        list.load(path);
        EXPECT_EQ(list.lines(), (Lines{"one", "two", "", "four"})) << testing::PrintToString(brk);
    }
}

TEST(WordListLoad, UnopenableEntriesFailAndKeepTheList) {
    TempDir dir;
    writeBytes(dir.file("good.txt"), "kept\r\n");
    // A folder and a FIFO sit beside the missing name. A FIFO opened for reading with no writer
    // blocks, so a reader that opened it plainly would hang the test instead of throwing.
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);  // nobody writes: must not hang

    for (const std::string name : {"missing.txt", "folder", "fifo"}) {
        WordList list;
        // The list first holds "kept", so the check below shows that a failed load leaves it
        // untouched.
        list.load(dir.file("good.txt"));
        const std::string path = dir.file(name);
        try {
            list.load(path);
            ADD_FAILURE() << name << " loaded";
        } catch (const qvox::EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
        EXPECT_EQ(list.lines(), Lines{"kept"}) << name;
    }
}

TEST(WordListLoad, AFileOverTheCapacityFailsAndKeepsTheList) {
    TempDir dir;
    struct Case {
        const char* name;
        std::size_t size;
        bool loads;
    };
    const Case cases[] = {
        {"exactly the capacity", qvox::kWordListCapacity, true},
        {"one byte over", qvox::kWordListCapacity + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("big.txt");
        // The file has c.size bytes: c.size - 2 letters and a CR LF. The first case is exactly
        // kWordListCapacity bytes and gives one line of c.size - 2 characters.
        writeBytes(path, std::string(c.size - 2, 'x') + "\r\n");
        WordList list;
        // The text set here must survive the failing case.
        list.setText("kept");
        if (c.loads) {
            list.load(path);
            EXPECT_EQ(list.size(), 1u);
            EXPECT_EQ(list.lineAt(0).size(), c.size - 2);
        } else {
            try {
                list.load(path);
                ADD_FAILURE() << "loaded";
            } catch (const qvox::EInvalidOperation& e) {
                EXPECT_STREQ(e.what(), "Text exceeds memo capacity");
            }
            EXPECT_EQ(list.lines(), Lines{"kept"});
        }
    }
}

// A link to a file with no end: read up to the capacity, not on and on.
TEST(WordListLoad, AFileWithNoEndFailsAtTheCapacity) {
    // The case is skipped where procfs or its permissions do not allow reading this file.
    if (::access("/proc/self/pagemap", R_OK) != 0) GTEST_SKIP() << "no readable /proc/self/pagemap";
    TempDir dir;
    // The link carries the word file's name, so the load follows it to a source that keeps giving
    // bytes. The reader must stop once the capacity is passed rather than read on.
    std::filesystem::create_symlink("/proc/self/pagemap", dir.file("english10k.txt"));
    WordList list;
    EXPECT_THROW(list.load(dir.file("english10k.txt")), qvox::EInvalidOperation);
    EXPECT_EQ(list.size(), 0u);
}

// Reads the first field of /proc/self/statm, the program's total size in pages, and multiplies it
// by the page size to get bytes. It gives 0 when the file cannot be read.
rlim_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Loads the file with room for its text but not for its lines; exits 0 when
// the load fails as it should and keeps the list.
[[noreturn]] void loadWithoutRoom(const std::string& path) {
    WordList list;
    list.setText("kept");
    // Allows 40 MiB (40 << 20 bytes) above what is in use now. That is room for the 12 MiB text
    // but not for 12 million line entries once each takes four bytes or more. Setting the hard
    // limit as well stops the load from raising it again.
    const rlim_t room = addressSpaceInUse() + (40u << 20);
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
        list.load(path);
    } catch (const qvox::EInvalidOperation& e) {
        // Exit 0 only for the expected error with the list unchanged, 2 for any other error
        // outcome, and 1 if the load succeeded.
        std::exit(std::string(e.what()) == "Text exceeds memo capacity" && list.lines() == Lines{"kept"} ? 0 : 2);
    }
    std::exit(1);
}

TEST(WordListLoad, NoMemoryForTheTextKeepsTheList) {
    TempDir dir;
    const std::string path = dir.file("big.txt");
    // 12 MiB of empty lines: the text fits the room, its 12 million line entries do not.
    writeBytes(path, std::string(12 << 20, '\n'));
    // EXPECT_EXIT runs loadWithoutRoom in a child process, so the lowered limit never reaches the
    // tests that follow.
    EXPECT_EXIT(loadWithoutRoom(path), testing::ExitedWithCode(0), "");
}

// Line n of the file reads "line n"; returns the numbers found at the positions.
std::vector<int> lineNumbers(const WordList& list, std::size_t count) {
    std::vector<int> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string line(list.lineAt(i));
        // substr(5) skips "line " to reach the number. An empty line, as lineAt gives past the
        // end, counts as 0.
        out.push_back(line.empty() ? 0 : std::stoi(line.substr(5)));
    }
    return out;
}

WordList numberedList(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += "line " + std::to_string(n) + "\r\n";
    WordList list;
    list.setText(text);
    return list;
}

TEST(WordListShuffle, CodeFixesTheOrder) {
    struct Case {
        std::int32_t code;
        std::vector<int> first;
    };
    const Case cases[] = {
        {9999, {31, 69, 27, 47, 44, 48, 96, 46, 110, 64, 9, 76, 10, 39, 120, 51, 24, 15, 100, 68}},
        {0, {70, 46, 44, 25, 33}},
    };
    for (const auto& c : cases) {
        WordList list = numberedList(130);
        // Seeding with the code makes the shuffle repeatable: the same code always gives the first
        // positions listed in its case.
        qvox::SeededRandom random;
        random.seed(c.code);
        list.shuffle(random);
        EXPECT_EQ(lineNumbers(list, c.first.size()), c.first) << c.code;
        // Lines past the 120th never move.
        for (int n = 121; n <= 130; ++n)
            EXPECT_EQ(list.lineAt(static_cast<std::size_t>(n - 1)), "line " + std::to_string(n));
    }
}

TEST(WordListShuffle, AListTooShortForATestIsNeverShuffled) {
    WordList list = numberedList(119);
    const Lines before = list.lines();
    qvox::SeededRandom random;
    random.seed(9999);
    // 119 lines are one short of the 120 a test uses, so shuffle throws.
    EXPECT_THROW(list.shuffle(random), qvox::ProgrammingError);
    EXPECT_EQ(list.lines(), before);
    // The state is still the seed, so no random number was drawn before the length check.
    EXPECT_EQ(random.state(), 9999u);
    // An index past the end gives an empty line, not an error.
    EXPECT_EQ(list.lineAt(500), "");
}

TEST(WordListItems, FieldsOfLinesOfEveryLength) {
    std::string line90;
    // Builds a 90-character line of six runs of 15 letters, a to f.
    for (char c = 'a'; c < 'a' + 6; ++c) line90 += std::string(15, c);
    using Fields = std::array<std::string, 6>;
    EXPECT_EQ(qvox::itemFields(line90), (Fields{std::string(15, 'a'), std::string(15, 'b'), std::string(15, 'c'),
                                                std::string(15, 'd'), std::string(15, 'e'), std::string(15, 'f')}));
    // Characters past the 90th are ignored. A shorter line cuts its last field short: 80
    // characters leave 5 for the sixth field, and 40 leave fields of 15, 15 and 10 characters
    // followed by three empty fields.
    EXPECT_EQ(qvox::itemFields(line90 + "ignored")[5], std::string(15, 'f'));
    EXPECT_EQ(qvox::itemFields(line90.substr(0, 80))[5], std::string(5, 'f'));
    EXPECT_EQ(qvox::itemFields(line90.substr(0, 40)),
              (Fields{std::string(15, 'a'), std::string(15, 'b'), std::string(10, 'c'), "", "", ""}));
    EXPECT_EQ(qvox::itemFields(""), Fields{});
}

TEST(WordListItems, LevelAndWord) {
    struct Case {
        std::string item, level, word;
    };
    // The level is the first character. The word runs from the second character up to the first
    // blank, and is empty when there is no blank or the blank comes right after the level. A tab
    // does not end a word.
    const Case cases[] = {
        {"2l2n001f2      ", "2", "l2n001f2"},
        {"4kettle", "4", ""},          // cut short: no blank
        {"3abcdefghijklmn", "3", ""},  // 14 letters: no blank
        {"1 apple        ", "1", ""},  // blank right after the level
        {" apple         ", " ", ""},
        {"5ice cream     ", "5", "ice"},
        {"0x ", "0", "x"},
        {"1tab\there     ", "1", "tab\there"},  // only the blank ends a word
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qvox::levelText(c.item), c.level) << c.item;
        EXPECT_EQ(qvox::wordText(c.item), c.word) << c.item;
    }
}

}  // namespace
