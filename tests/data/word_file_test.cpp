// The shipped word file, read byte by byte: tools/build_word_file.py makes it
// and checks the words against their sources; these tests keep a hand edit or
// a broken rebuild from shipping a file that tests would quietly run short on.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "engine/word_list.h"
#include "tests/support/bytes.h"

namespace {

constexpr std::size_t kLines = 120;
constexpr std::size_t kLineWidth = 90;
constexpr std::size_t kItemWidth = 15;
constexpr std::size_t kMinWord = 3;
constexpr std::size_t kMaxWord = 13;

// Cuts at CR LF only; a bare CR or LF stays inside its line and fails the
// width check, and whatever follows the last CR LF is left in rest.
std::vector<std::string> crlfLines(const std::string& bytes, std::string& rest) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    rest = bytes.substr(start);
    return lines;
}

struct Item {
    char level;
    std::string word;
};

// Level digit, then lower-case letters, then nothing but blanks to the end of
// the field; an empty word marks an item that breaks that form.
Item parseItem(const std::string& field) {
    std::size_t end = 1;
    while (end < field.size() && field[end] >= 'a' && field[end] <= 'z') ++end;
    bool blanks = field.find_first_not_of(' ', end) == std::string::npos;
    return {field[0], blanks ? field.substr(1, end - 1) : std::string()};
}

class WordFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lines_ = crlfLines(qvox::testing::readBytes(QVOX_WORD_FILE), rest_); }
    static std::vector<std::string> lines_;
    static std::string rest_;

    static std::array<Item, 6> items(const std::string& line) {
        std::array<Item, 6> out;
        for (std::size_t k = 0; k < out.size(); ++k) {
            out[k] = parseItem(line.substr(k * kItemWidth, kItemWidth));
        }
        return out;
    }
};

std::vector<std::string> WordFile::lines_;
std::string WordFile::rest_;

TEST_F(WordFile, Has120LinesOf90CharactersEachEndingInCrLf) {
    EXPECT_EQ(rest_, "") << "text after the last CR LF of " << QVOX_WORD_FILE;
    ASSERT_EQ(lines_.size(), kLines) << QVOX_WORD_FILE;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        EXPECT_EQ(lines_[i].size(), kLineWidth) << "line " << i + 1;
        EXPECT_EQ(lines_[i].find_first_of("\r\n"), std::string::npos) << "line " << i + 1;
    }
}

TEST_F(WordFile, EveryItemIsALevelDigitAWordOf3To13LettersAndBlanks) {
    ASSERT_EQ(lines_.size(), kLines);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].size() != kLineWidth) continue;  // reported above
        for (const Item& item : items(lines_[i])) {
            EXPECT_TRUE(item.level >= '0' && item.level <= '5') << "line " << i + 1 << ": level '" << item.level << "'";
            EXPECT_GE(item.word.size(), kMinWord) << "line " << i + 1 << ": " << lines_[i];
            EXPECT_LE(item.word.size(), kMaxWord) << "line " << i + 1 << ": " << lines_[i];
        }
    }
}

TEST_F(WordFile, EveryLineHoldsOneItemOfEachLevelInOneFixedOrder) {
    ASSERT_EQ(lines_.size(), kLines);
    std::string firstOrder;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].size() != kLineWidth) continue;
        std::string order;
        for (const Item& item : items(lines_[i])) order += item.level;
        EXPECT_EQ(std::set<char>(order.begin(), order.end()), (std::set<char>{'0', '1', '2', '3', '4', '5'}))
            << "line " << i + 1 << " has levels " << order;
        if (firstOrder.empty()) firstOrder = order;
        EXPECT_EQ(order, firstOrder) << "line " << i + 1;
    }
}

TEST_F(WordFile, NoWordOrPseudoWordAppearsTwice) {
    std::set<std::string> seen;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].size() != kLineWidth) continue;
        for (const Item& item : items(lines_[i])) {
            if (item.word.empty()) continue;  // reported by the item test
            EXPECT_TRUE(seen.insert(item.word).second) << "line " << i + 1 << ": " << item.word << " again";
        }
    }
    EXPECT_EQ(seen.size(), kLines * 6);
}

// The program's own reader must see the same 120 lines and cut the same
// levels and words as the checks above.
TEST_F(WordFile, TheProgramReadsTheSameItems) {
    qvox::WordList list;
    list.load(QVOX_WORD_FILE);
    ASSERT_EQ(list.size(), lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].size() != kLineWidth) continue;
        const auto fields = qvox::itemFields(list.lineAt(i));
        const auto expected = items(lines_[i]);
        for (std::size_t k = 0; k < fields.size(); ++k) {
            EXPECT_EQ(qvox::levelText(fields[k]), std::string(1, expected[k].level))
                << "line " << i + 1 << " item " << k + 1;
            EXPECT_EQ(qvox::wordText(fields[k]), expected[k].word) << "line " << i + 1 << " item " << k + 1;
        }
    }
}

}  // namespace
