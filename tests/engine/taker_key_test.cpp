// When two names are one taker's: the one rule every count of attempts uses.
#include <gtest/gtest.h>

#include "engine/codepage.h"
#include "engine/taker_key.h"

namespace qvox {
namespace {

TEST(TakerKey, NamesAreOneTakersExactlyWhenTheirKeysAreEqual) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        // Blanks: at the ends dropped, inside merged, of every kind.
        {"Ana  Lima", "ana lima", true},
        {" \tAna Lima\t ", "ANA LIMA", true},
        {"Ana\u00A0Lima", "Ana Lima", true},
        {"Ana\u2003\u3000Lima", "Ana Lima", true},
        {"Ana\u0085Lima", "Ana Lima", true},  // a control is a blank, as the files keep it
        {"AnaLima", "Ana Lima", false},
        // Latin-1, Latin Extended-A and -B, Vietnamese.
        {"\u00C9lodie", "\u00E9LODIE", true},
        {"\u00C9lodie", "Elodie", false},  // accents are not case
        {"\u0141UKASZ \u017B\u00D3\u0141TY", "\u0141ukasz \u017B\u00F3\u0142ty", true},
        {"\u01C4ORI\u0106", "\u01C5ori\u0107", true},
        {"Nguy\u1EC5n Th\u1ECB H\u01B0\u01A1ng", "NGUY\u1EC4N TH\u1ECA H\u01AF\u01A0NG", true},
        {"\u0110\u1EB6NG", "\u0111\u1EB7ng", true},
        {"Nguy\u1EC5n", "Nguy\u1EC7n", false},
        {"Stra\u00DFe", "STRA\u1E9EE", true},
        // Greek, with its final sigma; Cyrillic; Armenian.
        {"\u039F\u0394\u03A5\u03A3\u03A3\u0395\u0391\u03A3", "\u03BF\u03B4\u03C5\u03C3\u03C3\u03B5\u03B1\u03C2", true},
        {"\u0386\u03BD\u03BD\u03B1", "\u03AC\u039D\u039D\u0391", true},
        {"\u041E\u043B\u044C\u0433\u0430", "\u041E\u041B\u042C\u0413\u0410", true},
        {"\u0401\u043B\u043A\u0430 \u0490\u04E8", "\u0451\u041B\u041A\u0410 \u0491\u04E9", true},
        {"\u0415\u043B\u043A\u0430", "\u0401\u043B\u043A\u0430", false},  // Е and Ё are letters of their own
        {"\u0531\u0580\u0561\u0574", "\u0561\u0580\u0561\u0574", true},
        // Turkish, typed on a Turkish keyboard and on another.
        {"\u015E\u00DCKR\u00DC \u00C7EL\u0130K", "\u015E\u00FCkr\u00FC \u00C7elik", true},
        {"I\u015EIK", "\u0131\u015F\u0131k", true},
        {"\u015E\u00FCkr\u00FC", "S\u00FCkr\u00FC", false},
        // Scripts without case stay as typed.
        {"\u738B\u5C0F\u660E", "\u674E\u5C0F\u7EA2", false},
        {"\u738B \u5C0F\u660E", "\u738B\u3000\u5C0F\u660E", true},
        {"\u0645\u062D\u0645\u062F", "\u0623\u062D\u0645\u062F", false},
        {"\u0645\u062D\u0645\u062F", " \u0645\u062D\u0645\u062F ", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(takerKey(c.a) == takerKey(c.b), c.same) << c.a << " / " << c.b << ": " << takerKey(c.a) << " / "
                                                          << takerKey(c.b);
    }
}

// A results line keeps the name in Windows-1252: its key is the key of the
// name it stands for, however the name was typed; the code page's "?" stand-ins
// stay what they are.
TEST(TakerKey, ANameFromTheCodePageFoldsAsTheSameNameTyped) {
    const struct {
        const char* bytes;
        const char* typed;
        bool same;
    } cases[] = {
        {"\xC9LODIE", "\u00E9lodie", true},
        {"\x8A" "ARKA \xD8STBY", "\u0161arka \u00F8stby", true},  // Š and Ø from the code page's upper half
        {"Ana\xA0 \x81Lima ", "ana lima", true},                    // NBSP, and an undefined byte as a control
        {"\x8C" "uvre", "\u0153UVRE", true},
        {"???", "\u738B\u5C0F\u660E", false},
        {"Nguy?n", "Nguy\u1EC5n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(takerKeyOfCodePage(c.bytes) == takerKey(c.typed), c.same) << c.bytes << " / " << c.typed;
        EXPECT_EQ(takerKeyOfCodePage(c.bytes), takerKey(codepage::toUtf8(c.bytes))) << c.bytes;
    }
    EXPECT_EQ(takerKey("  \t "), "");
    EXPECT_EQ(takerKey(" \u00C9lodie \u00A0 DUPONT "), "\u00E9lodie dupont");
}

// The byte table callers hash line names through is the rule for typed
// names, byte by byte: blank or the folded character.
TEST(TakerKey, TheCodePageTableIsTheRuleForTypedNames) {
    for (int b = 0; b < 256; ++b) {
        const CodePageKey& k = codePageKeys()[static_cast<std::size_t>(b)];
        std::string typed("a"), want("a");
        typed.append(codepage::toUtf8(std::string(1, static_cast<char>(b)))).append("b");
        want.append(k.size == 0 ? std::string(" ") : std::string(k.bytes, k.size)).append("b");
        EXPECT_EQ(takerKey(typed), want) << b;
    }
}

}  // namespace
}  // namespace qvox
