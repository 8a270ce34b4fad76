// The engine's crossings to Unicode and its CSV fields.
#include <gtest/gtest.h>

#include "engine/codepage.h"
#include "engine/csv.h"
#include "engine/identity.h"

namespace qvox {
namespace {

TEST(Codepage, EveryByteSurvivesTheRoundTripThroughUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(codepage::fromUtf8(codepage::toUtf8(all)), all);
    EXPECT_EQ(codepage::toUtf8("Jos\xE9 \x80 \x9F"), "Jos\xC3\xA9 \xE2\x82\xAC \xC5\xB8");
}

TEST(Codepage, WhatTheCodePageLacksBecomesAQuestionMark) {
    const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},  // two CJK characters
        {"a\xF0\x9F\x98\x80"
         "b",
         "a?b"},                               // a character beyond the BMP counts once
        {"\xC3", "?"},                         // cut short
        {"\xC3(", "?("},                       // a broken sequence does not eat what follows
        {"\xFF\xC0\xAF", "???"},               // bytes that never start a character
        {"\xE2\x82\xAC\xC5\x92", "\x80\x8C"},  // euro sign, OE
    };
    for (const auto& c : cases) EXPECT_EQ(codepage::fromUtf8(c.utf8), c.bytes) << c.utf8;
}

TEST(Codepage, DecodesEveryCharacterAndOnlyWellFormedOnes) {
    const struct {
        std::string utf8;
        std::u32string characters;
    } cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC", U"A\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},        // beyond the BMP, and back out as four bytes
        {"\xE0\x80\x81", U"\uFFFD"},                // an overlong 'A' does not pass for one
        {"\xED\xA0\x80", U"\uFFFD"},                // a surrogate is no character
        {"\xF4\x90\x80\x80", U"\uFFFD"},            // beyond U+10FFFF
        {"\xC3(", U"\uFFFD("},                        // cut short, and what follows survives
    };
    for (const auto& c : cases) {
        std::u32string got;
        std::string again;
        for (std::size_t i = 0; i < c.utf8.size();) {
            got.push_back(codepage::nextCodePoint(c.utf8, i));
            codepage::appendUtf8(again, got.back());
        }
        EXPECT_EQ(got, c.characters) << c.utf8;
        if (got.find(U'\uFFFD') == std::u32string::npos) {
            EXPECT_EQ(again, c.utf8);
        }
    }
}

TEST(Identity, ControlCharactersAndTheBytesThatStandForThemBecomeBlanks) {
    for (const char32_t c : {U'\0', U'\t', U'\n', U'\v', U'\f', U'\r', char32_t{0x1A}, char32_t{0x1C}, char32_t{0x1F},
                             char32_t{0x7F}, char32_t{0x80}, char32_t{0x85}, char32_t{0x9F}})
        EXPECT_TRUE(isControlCharacter(c)) << static_cast<unsigned>(c);
    for (const char32_t c : {U' ', U':', U'~', char32_t{0xA0}, char32_t{0xE9}, char32_t{0x20AC}})
        EXPECT_FALSE(isControlCharacter(c)) << static_cast<unsigned>(c);
    // 0x80 and 0x85 are the euro sign and the ellipsis in the code page; 0x8D is undefined there.
    EXPECT_EQ(blankControls("a\x01:\x80\x85 \x8D\x7F"), "a :\x80\x85   ");
}

TEST(Identity, OnlyAnIdentityBeyondTheLimitIsCutAndTheCutShows) {
    const std::string limit(kIdentityLimit, 'n');
    const struct {
        std::string typed;
        std::string kept;
    } cases[] = {
        {"Orla: Fenwickham", "Orla: Fenwickham"},
        {limit, limit},
        {limit + "x", limit + " [... 1 more characters]"},
        {limit + std::string(1'199'000, '\t'), limit + " [... 1199000 more characters]"},
        {std::string(kIdentityLimit + 1, '\t'), std::string(kIdentityLimit, ' ') + " [... 1 more characters]"},
    };
    for (const auto& c : cases) EXPECT_EQ(recordedIdentity(c.typed), c.kept) << c.typed.size();
}

TEST(Csv, QuotesWhatNeedsItAndGuardsFormulas) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"plain words", "plain words"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"=SUM(A1)", "'=SUM(A1)"},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@cmd", "'@cmd"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"=a,b", "\"'=a,b\""},
        {"a=b", "a=b"},
    };
    for (const auto& c : cases) {
        std::string out;
        csv::appendField(out, c.text);
        EXPECT_EQ(out, c.field) << c.text;
    }
}

}  // namespace
}  // namespace qvox
