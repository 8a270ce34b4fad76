#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/file_input.h"
#include "results/results_reader.h"
#include "tests/support/bytes.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"

namespace qvox::results {
namespace {

// What a reader saw, as text: "line:identity" per record, "line!" per problem.
struct Seen {
    std::vector<std::string> events;
    ResultsReader reader{[this](std::int64_t line, const RecordFields& r) {
                             events.push_back(std::to_string(line) + ":" + std::string(r.identity));
                         },
                         [this](const Problem& p) { events.push_back(std::to_string(p.line) + "!"); }};
};

// Mixed line ends, a blank line, a line of blanks, a damaged line, and an
// unfinished last line that a later append has joined.
const std::string kMixedFile =
    "Ana: 100: 100: English 10K 1 1 0 0 0: 0 \r\n"    // 1 CR LF
    "Ben: 100: 100: English 10K 1 1 0 0 0: 0 \n"      // 2 LF
    "Cy: 100: 100: English 10K 1 1 0 0 0: 0 \r"       // 3 CR
    "\r\n"                                            // 4 blank
    " \t \r\n"                                        // 5 blanks only
    "Dee: 2550: 18\r\n"                               // 6 torn
    "\n\r"                                            // 7, 8 (LF CR is two line ends)
    "Eve: 100: 100: English 10K 1 1 0 0 0: 0 \r\n"    // 9
    "Fay: 25Gus: 50: 50: English 10K 1 0 0 0 0: 0 ";  // 10, no line end

const std::vector<std::string> kMixedEvents = {"1:Ana", "2:Ben", "3:Cy", "6!", "9:Eve", "10:Fay: 25Gus"};

TEST(ResultsReader, NumbersLinesAcrossEveryLineEndAndReportsDamage) {
    Seen seen;
    seen.reader.feed(kMixedFile);
    EXPECT_EQ(seen.events.size(), 5u) << "the unfinished last line waits for finish()";
    seen.reader.finish();
    EXPECT_EQ(seen.events, kMixedEvents);
    EXPECT_EQ(seen.reader.bytesFed(), kMixedFile.size());
}

TEST(ResultsReader, GivesTheSameForAnyChunkSize) {
    // Every split point, CR LF pairs included, must give what one feed gives.
    for (std::size_t chunk = 1; chunk <= 8; ++chunk) {
        SCOPED_TRACE(chunk);
        Seen seen;
        for (std::size_t at = 0; at < kMixedFile.size(); at += chunk)
            seen.reader.feed(std::string_view(kMixedFile).substr(at, chunk));
        seen.reader.finish();
        EXPECT_EQ(seen.events, kMixedEvents);
    }
}

TEST(ResultsReader, ContinuesFromWhereALiveViewLeftOff) {
    Seen seen;
    seen.reader.feed("Ana: 100: 100: English 10K 1 1 0 0 0: 0 \r");
    seen.reader.feed("\nBen: 100: 100: English 10K 1 1 0 0 0: 0 \r\n");
    EXPECT_EQ(seen.events, (std::vector<std::string>{"1:Ana", "2:Ben"}));
    EXPECT_EQ(seen.reader.lines(), 2);
}

TEST(ResultsReader, RefusesALineTooLongToHoldWithoutHoldingIt) {
    Seen seen;
    const std::string endless(kMaxLineBytes / 4, 'x');
    for (int i = 0; i < 5; ++i) seen.reader.feed(endless);
    seen.reader.feed("\r\nAna: 100: 100: English 10K 1 1 0 0 0: 0 \r\n");
    EXPECT_EQ(seen.events, (std::vector<std::string>{"1!", "2:Ana"}));
}

TEST(ReadResultsFile, ReadsAWholeFileAndNamesTheReasonItCannot) {
    testing::TempDir dir;
    testing::writeBytes(dir.file("q_vox_dat.txt"), kMixedFile);
    Seen seen;
    readResultsFile(dir.file("q_vox_dat.txt"), seen.reader);
    EXPECT_EQ(seen.events, kMixedEvents);

    const struct {
        std::string path;
        const char* reason;
    } failures[] = {{dir.file("absent.txt"), "No such file or directory"}, {dir.path().string(), "Is a directory"}};
    for (const auto& f : failures) {
        Seen other;
        try {
            readResultsFile(f.path, other.reader);
            ADD_FAILURE() << f.path;
        } catch (const InputError& error) {
            EXPECT_EQ(error.path(), f.path);
            EXPECT_EQ(error.reason(), f.reason);
        }
    }
}

}  // namespace
}  // namespace qvox::results
