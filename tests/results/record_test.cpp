#include <gtest/gtest.h>

#include <string>

#include "engine/codepage.h"
#include "engine/csv.h"
#include "results/csv_rows.h"
#include "results/score_table.h"
#include "results/number_text.h"
#include "results/record.h"

namespace qvox::results {
namespace {

// What a line should parse into; identity empty and raw -1 for "not a record".
struct LineCase {
    // Label for SCOPED_TRACE, so a failing case names itself.
    const char* what;
    std::string line;
    // When false, parseRecord must return nothing and the fields below are not compared.
    bool record;
    std::string identity = {};
    std::string label = {};
    std::int32_t raw = 0, adjusted = 0;
    // Indexed by level: the number after the last colon goes to index 0 and the five band counts
    // to indexes 1 to 5, so the worked example's "18 15 10 6 2: 3" becomes {3, 18, 15, 10, 6, 2}.
    LevelCounts counts = {};
};

TEST(ParseRecord, TakesRecordsFromTheRightAndRefusesDamage) {
    // The identity is whatever is left once the trailing fields are read off the line's end, so it
    // may hold ': ' and digits, and a torn line glued to the next one parses as one record with a
    // long identity. A stored score that disagrees with the counts still parses. A sign, a leading
    // zero, a doubled blank, a four-digit count, a seven-digit score or any NUL byte refuses the
    // line.
    const LineCase cases[] = {
        {"worked example",
         "Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 ",
         true,
         "Orla Fenwickham",
         "English 10K",
         2550,
         1850,
         {3, 18, 15, 10, 6, 2}},
        {"identity holding ': ' and digits",
         "Class 4: 12: 2550: 1850: English 10K 18 15 10 6 2: 3 ",
         true,
         "Class 4: 12",
         "English 10K",
         2550,
         1850,
         {3, 18, 15, 10, 6, 2}},
        {"Windows-1252 identity",
         "\xC9lo\xEFse \x80: 100: 100: English 10K 1 1 0 0 0: 0 ",
         true,
         "\xC9lo\xEFse \x80",
         "English 10K",
         100,
         100,
         {0, 1, 1, 0, 0, 0}},
        {"empty identity", ": 0: 0: English 10K 0 0 0 0 0: 0 ", true, "", "English 10K", 0, 0, {}},
        {"empty label (no list chosen)", "Ana: 50: 50:  1 0 0 0 0: 0 ", true, "Ana", "", 50, 50, {0, 1}},
        {"label with blanks and digits",
         "Ana: 50: 50: List 2 B 1 0 0 0 0: 0 ",
         true,
         "Ana",
         "List 2 B",
         50,
         50,
         {0, 1}},
        {"counts over 20",
         "Ana: 5000: 5250: English 10K 25 20 20 20 20: 0 ",
         true,
         "Ana",
         "English 10K",
         5000,
         5250,
         {0, 25, 20, 20, 20, 20}},
        {"stored score that does not match",
         "Ana: 9999: 1850: English 10K 18 15 10 6 2: 3 ",
         true,
         "Ana",
         "English 10K",
         9999,
         1850,
         {3, 18, 15, 10, 6, 2}},
        {"final blank stripped by an editor",
         "Ana: 50: 50: English 10K 1 0 0 0 0: 0",
         true,
         "Ana",
         "English 10K",
         50,
         50,
         {0, 1}},
        {"line appended to an unfinished last line",
         "Orla: 2550: 18Ben: 100: 100: English 10K 1 1 0 0 0: 0 ",
         true,
         "Orla: 2550: 18Ben",
         "English 10K",
         100,
         100,
         {0, 1, 1, 0, 0, 0}},
        {"torn line", "Orla Fenwickham: 2550: 1850: English 10K 18 15", false},
        {"torn inside the last count", "Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: ", false},
        {"two blanks at the end", "Ana: 50: 50: English 10K 1 0 0 0 0: 0  ", false},
        {"leading zero in a count", "Ana: 50: 50: English 10K 01 0 0 0 0: 0 ", false},
        {"four-digit count", "Ana: 50: 50: English 10K 1000 0 0 0 0: 0 ", false},
        {"seven-digit score", "Ana: 1000000: 50: English 10K 1 0 0 0 0: 0 ", false},
        {"signed score", "Ana: -50: 50: English 10K 1 0 0 0 0: 0 ", false},
        {"two blanks between counts", "Ana: 50: 50: English 10K 1 0  0 0 0: 0 ", false},
        {"four band counts", "Ana: 50: 50: 1 0 0 0: 0 ", false},
        {"no identity separator", "50: 50: English 10K 1 0 0 0 0: 0 ", false},
        {"NUL block from a crash", std::string("\0\0Ana: 50: 50: English 10K 1 0 0 0 0: 0 ", 41), false},
        {"NUL late in a long name", std::string("Ana Maria Lopez\0Garcia: 50: 50: English 10K 1 0 0 0 0: 0 ", 57), false},
        {"NUL last in a long name", std::string("Ana Maria Lopez\0: 50: 50: English 10K 1 0 0 0 0: 0 ", 51), false},
        {"NUL in a long label", std::string("Ana: 50: 50: English\0 10K 1 0 0 0 0: 0 ", 39), false},
        {"plain text", "results of class 4b", false},
        {"empty", "", false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fields = parseRecord(c.line);
        // An ASSERT failure returns from the whole test, so the first case parsed wrongly also
        // hides every case after it.
        ASSERT_EQ(fields.has_value(), c.record);
        if (!fields) continue;
        EXPECT_EQ(fields->identity, c.identity);
        EXPECT_EQ(fields->label, c.label);
        EXPECT_EQ(fields->raw, c.raw);
        EXPECT_EQ(fields->adjusted, c.adjusted);
        EXPECT_EQ(fields->counts, c.counts);
    }
}

// The file name passes through csvTextField first, and 7 becomes the line column. A refused line
// fails the EXPECT, and its empty row also fails the caller's comparison.
std::string rowFor(const std::string& line) {
    const auto fields = parseRecord(line);
    EXPECT_TRUE(fields.has_value()) << line;
    std::string row;
    if (fields) appendCsvRow(row, csvTextField("q_vox_dat.txt"), 7, *fields);
    return row;
}

TEST(CsvRow, WritesEveryScoreOfTheWorkedExample) {
    std::string header;
    appendCsvHeader(header);
    // c0 is written after the five band counts although the line stores it first. Worked example:
    // hits 51 = 18+15+10+6+2, so h = 0.51; f = 3/20 = 0.15; correct_av = (0.51 + 0.85) / 2 =
    // 68.00.
    EXPECT_EQ(header,
              "file,line,identity,raw,adjusted,word_list,c1,c2,c3,c4,c5,c0,hits,false_alarms,h,f,h_minus_f,cfg,"
              "delta_m,isdt,correct_av,flags,finished_utc,code,test_id,d_prime,c,a_prime,b_double_prime,se_h,se_f,"
              "se_h_minus_f,rt_median_ms,rt_fast_share\r\n");
    // d' = z(51.5/101) - z(3.5/21) = 0.0248 + 0.9674, c = (0.9674 - 0.0248) / 2;
    // A' = 1/2 + 0.36 x 1.36 / (4 x 0.51 x 0.85); B'' = (0.2499 - 0.1275) / (0.2499 + 0.1275);
    // se: sqrt(0.2499 / 100), sqrt(0.1275 / 20), sqrt(0.002499 + 0.006375).
    EXPECT_EQ(rowFor("Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 "),
              "q_vox_dat.txt,7,Orla Fenwickham,2550,1850,English 10K,18,15,10,6,2,3,51,3,0.5100,0.1500,0.3600,"
              "0.4235,0.1294,0.3934,68.00,,,,,0.9922,0.4713,0.7824,0.3243,0.0500,0.0798,0.0942,,\r\n");
}

// In the third case h shows 1.0000 although the hits add up to 105, and the stored 4000 and 100
// differ from what the counts give, so the flags name both mismatches next to over_20.
TEST(CsvRow, LeavesUndefinedScoresEmptyAndFlagsWhatItFinds) {
    const struct {
        const char* line;
        const char* row;
    } cases[] = {
        // f = 1: cfg and delta_m undefined; h <= f: isdt undefined.
        {"A: 1000: 0: English 10K 20 0 0 0 0: 20 ",
         // A' below chance (h < f); B'' -1, all yes to pseudo-words.
         "q_vox_dat.txt,7,A,1000,0,English 10K,20,0,0,0,0,20,20,20,0.2000,1.0000,-0.8000,,,,10.00,"
         "fa_high;no_discrimination,,,,-2.8118,-0.5748,0.0500,-1.0000,0.0400,0.0000,0.0400,,\r\n"},
        // h = 0: delta_m and isdt undefined; nothing negative rounds to "-0".
        {"B: 0: 0: English 10K 0 0 0 0 0: 0 ",
         // h = f = 0: A' and B'' divide by 0; d' and c stay defined (log-linear).
         "q_vox_dat.txt,7,B,0,0,English 10K,0,0,0,0,0,0,0,0,0.0000,0.0000,0.0000,0.0000,,,50.00,"
         "no_discrimination,,,,-0.5985,2.2800,,,0.0000,0.0000,0.0000,,\r\n"},
        // Hand-edited scores and counts over 20.
        {"C: 4000: 100: English 10K 25 20 20 20 20: 0 ",
         "q_vox_dat.txt,7,C,4000,100,English 10K,25,20,20,20,20,0,105,0,1.0000,0.0000,1.0000,1.0000,1.0000,"
         "1.0000,100.00,over_20;raw_mismatch;adjusted_mismatch,,,,4.5600,-0.2993,1.0000,,0.0000,0.0000,0.0000,,\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(rowFor(c.line), c.row);
    }
}

// A name's field as a row shows it.
std::string csvField(const std::string& identity) {
    // The row is built from fields set by hand rather than a parsed line, so the identity reaches
    // appendCsvRow exactly as given.
    RecordFields fields;
    fields.identity = identity;
    fields.label = "English 10K";
    fields.rawText = fields.adjustedText = "0";
    std::string row;
    appendCsvRow(row, "f", 1, fields);
    // Skipping "f,1," (four bytes) and stopping before ",0,0,English" leaves the identity field as
    // written, quotes included.
    return row.substr(4, row.find(",0,0,English") - 4);
}

TEST(CsvRow, DecodesTheCodePageQuotesAndGuardsFormulas) {
    const struct {
        const char* identity;
        const char* field;
    } cases[] = {
        {"\xC9lo\xEFse \x80", "\xC3\x89lo\xC3\xAFse \xE2\x82\xAC"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"Smith, Ana", "\"Smith, Ana\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity);
        const std::string row = rowFor(std::string(c.identity) + ": 50: 50: English 10K 1 0 0 0 0: 0 ");
        // Cutting at ",50,50," keeps the file, line and identity columns. The HYPERLINK case shows
        // that text already guarded with an apostrophe is still quoted when it holds a quote.
        EXPECT_EQ(row.substr(0, row.find(",50,50,")), std::string("q_vox_dat.txt,7,") + c.field);
    }
}

// Names are checked for what needs quoting or decoding eight bytes at a
// time: a comma, quote, CR or non-ASCII byte must be found at any place, in
// names of any length around those eight.
TEST(CsvRow, FindsWhatNeedsQuotingAnywhereInANameOfAnyLength) {
    // 7, 8 and 9, then 15, 16 and 17, put the special byte before, on and after an eight-byte
    // boundary; 1 covers a name shorter than one block, and 24 and 31 cover longer ones.
    for (const std::size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 31u}) {
        const std::string plain(length, 'a');
        EXPECT_EQ(csvField(plain), plain);
        for (std::size_t at = 0; at < length; ++at)
            for (const char special : {',', '"', '\r', '\xE9'}) {
                std::string name = plain;
                name[at] = special;
                SCOPED_TRACE(std::to_string(length) + " bytes, special at " + std::to_string(at));
                std::string expected;
                // The expected text comes from the plain field writer over the decoded name, so
                // the check is agreement with csv::appendField, not a fixed spelling.
                csv::appendField(expected, codepage::toUtf8(name));
                EXPECT_EQ(csvField(name), expected);
            }
    }
}

// The row's score columns are made once per value of h and f; every row must
// still show what the scoring gives for its own counts.
TEST(CsvRow, ShowsTheScoringOfItsOwnCountsForEveryCount) {
    // Rebuilds the columns from h to flags: four decimals for the rates, two for correct_av, and
    // delta_m from its exact numerator and denominator so that ties round as ratioText rounds
    // them.
    auto expected = [](const LevelCounts& counts) {
        const Scores s = scoreCounts(counts);
        auto optional = [](const std::optional<double>& v) { return v ? fixedText(*v, 4) : std::string(); };
        return fixedText(s.h, 4) + "," + fixedText(s.f, 4) + "," + fixedText(s.hMinusF, 4) + "," + optional(s.cfg) +
               "," + (s.deltaM ? ratioText(s.deltaMNumerator, s.deltaMDenominator, 4) : std::string()) + "," +
               optional(s.isdt) + "," + fixedText(s.correctAv, 2) + "," + flagText(s.flags);
    };
    // Rebuilds d_prime, c, a_prime, b_double_prime and the three standard errors, which sit after
    // the empty finished_utc, code and test_id columns.
    auto added = [](const LevelCounts& counts) {
        const Scores s = scoreCounts(counts);
        auto optional = [](const std::optional<double>& v) { return v ? fixedText(*v, 4) : std::string(); };
        const StandardErrors e = standardErrors(s);
        return fixedText(s.dPrime, 4) + "," + fixedText(s.criterion, 4) + "," + optional(s.aPrime) + "," +
               optional(s.bDoublePrime) + "," + fixedText(*e.h, 4) + "," + fixedText(*e.f, 4) + "," +
               fixedText(*e.hMinusF, 4);
    };
    for (int c0 = 0; c0 <= 24; ++c0) {
        for (int c1 = 0; c1 <= 24; ++c1) {
            for (const int rest : {0, 7, 20, 23}) {
                // c0 and c1 cross the 20 limit, and (c1 + rest) % 21 stays within 0 to 20; for
                // example c1 = 24 and rest = 23 give 47 % 21 = 5.
                const LevelCounts counts = {c0, c1, rest, (c1 + rest) % 21, rest / 2, c0 % 7};
                const Scores s = scoreCounts(counts);
                std::string line = "A: ";
                // Writing the scores that scoreCounts gives keeps mismatch flags out of the row,
                // so flagText(s.flags) alone must match the flags column.
                line.append(std::to_string(s.raw)).append(": ").append(std::to_string(s.adjusted));
                line.append(": English 10K");
                for (const int level : {1, 2, 3, 4, 5}) line.append(" ").append(std::to_string(counts[level]));
                line.append(": ").append(std::to_string(c0)).append(" ");
                const std::string row = rowFor(line);
                std::size_t at = 0;
                // Fourteen commas bring at to the start of h, the 15th column; "A" and "English
                // 10K" contain no comma, so the count holds.
                for (int comma = 0; comma < 14; ++comma) at = row.find(',', at) + 1;
                // Up to the empty finished_utc,code,test_id, the added scores and errors, the empty
                // times and the CR LF.
                const std::string tail = ",,,," + added(counts) + ",,\r\n";
                ASSERT_TRUE(row.ends_with(tail)) << row;
                ASSERT_EQ(row.substr(at, row.size() - tail.size() - at), expected(counts)) << line;
            }
        }
    }
}

}  // namespace
}  // namespace qvox::results
