#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/bytes.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"
#include "tests/support/run_program.h"

namespace qvox::testing {
namespace {

const std::string kRecordA = "Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 ";
const std::string kRecordB = "Ben: 100: 100: English 10K 1 1 0 0 0: 0 ";

// A working directory as a lab leaves it: the word file, a results file and
// an item log.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir.path() / "q_vox_res");
        writeBytes(dir.file("q_vox_res/english10k.txt"), numberedWordFile(120, "012345"));
        writeBytes(dir.file("q_vox_dat.txt"), kRecordA + "\r\ntorn: 25\r\n" + kRecordB + "\r\n");
        writeBytes(dir.file("q_vox_items.csv"),
                   "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n");
    }
    ProgramRun run(const std::vector<std::string>& args) { return runResults(args, dir.path().string()); }
    std::set<std::string> filesNow() const {
        std::set<std::string> listing;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            listing.insert(entry.path().string() + "=" + (entry.is_regular_file() ? readBytes(entry.path()) : ""));
        return listing;
    }
    TempDir dir;
};

TEST_F(CommandLine, CsvReportsDamagedLinesAndGoesOn) {
    const ProgramRun r = run({"--csv", "q_vox_dat.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "q_vox_dat.txt:2: not a result record\n");
    EXPECT_NE(r.out.find("\r\nq_vox_dat.txt,1,Orla Fenwickham,2550,1850,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\nq_vox_dat.txt,3,Ben,100,100,"), std::string::npos) << r.out;
}

TEST_F(CommandLine, ExitsWithTwoForAFileItCannotReadAfterReadingTheRest) {
    const ProgramRun r = run({"--csv", "absent.txt", "q_vox_dat.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("q_vox_results: absent.txt: No such file or directory\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("q_vox_dat.txt,3,Ben"), std::string::npos);
}

TEST_F(CommandLine, RefusesToReadTheFileItsOutputGoesTo) {
    const std::string before = readBytes(dir.file("q_vox_dat.txt"));
    const ProgramRun r = runResults({"--csv", "q_vox_dat.txt"}, dir.path().string(), dir.file("q_vox_dat.txt"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("q_vox_results: q_vox_dat.txt: is also the standard output"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir.file("q_vox_dat.txt")).substr(0, before.size()), before);
}

TEST_F(CommandLine, ShowsTheUsageWithStatusTwoForWrongUsage) {
    // Without any option the program opens its window instead.
    const std::vector<std::vector<std::string>> wrong = {
        {"q_vox_dat.txt", "--csv"},
        {"--csv"},
        {"--tables", "q_vox_dat.txt"},
        {"--form"},
        {"--form", "10000"},
        {"--form", "12a"},
        {"--form", "1", "--pdf"},
        {"--form", "1", "--key", "--key"},
        {"--score", "1", "--identity", "Ana", "--answers", std::string(120, 'y')},
        {"--score", "1", "--identity", "Ana", "--answers", std::string(119, 'y'), "--append", "q_vox_dat.txt"},
        {"--score", "1", "--identity", "Ana", "--answers", std::string(119, 'y') + "x", "--append", "q_vox_dat.txt"},
    };
    const auto before = filesNow();
    for (const auto& args : wrong) {
        std::string shown;
        for (const auto& a : args) shown += a.substr(0, 20) + " ";
        SCOPED_TRACE(shown);
        const ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: q_vox_results --csv FILE..."), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(filesNow(), before);

    const ProgramRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: q_vox_results", 0), 0u);
}

TEST_F(CommandLine, FormPrintsTheItemsAndWritesNothing) {
    const auto before = filesNow();
    const ProgramRun plain = run({"--form", "0"});
    const ProgramRun keyed = run({"--form", "9999", "--key"});
    EXPECT_EQ(filesNow(), before) << "neither the results file nor the item log may change";
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out.substr(0, 36), "1 l5n070f6\n2 l3n070f4\n3 l1n070f2\n4 l");
    EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 120);
    EXPECT_NE(plain.out.find("\n120 l"), std::string::npos);
    EXPECT_EQ(keyed.out.substr(0, 28), "1 l1n031f2 6k\n2 l4n031f5 9k\n");
    EXPECT_NE(keyed.out.find(" l0n031f1 pseudo\n"), std::string::npos);
}

TEST_F(CommandLine, FormNamesAWordFileItCannotRead) {
    const ProgramRun r = run({"--form", "3", "--word-file", "nowhere.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "q_vox_results: nowhere.txt: No such file or directory\n");
}

int pdfPages(const std::string& pdf) {
    const std::regex page("/Type\\s*/Page[^s]");
    return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

TEST_F(CommandLine, FormWritesAPrintablePaperFormAndItsKey) {
    const ProgramRun form = run({"--form", "17", "--pdf", "form.pdf"});
    const ProgramRun keyed = run({"--form", "17", "--key", "--pdf", "keyed.pdf"});
    EXPECT_EQ(form.status, 0);
    EXPECT_EQ(keyed.status, 0);
    EXPECT_EQ(form.err + keyed.err, "");
    const std::string pdf = readBytes(dir.file("form.pdf")), keyedPdf = readBytes(dir.file("keyed.pdf"));
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_EQ(pdfPages(keyedPdf), 2);

    const ProgramRun nowhere = run({"--form", "17", "--pdf", "no/such/folder/form.pdf"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err.rfind("q_vox_results: no/such/folder/form.pdf: ", 0), 0u) << nowhere.err;
}

TEST_F(CommandLine, ScoreAppendsOneRecordAndNothingToTheItemLog) {
    const std::string before = readBytes(dir.file("q_vox_dat.txt"));
    const std::string itemLog = readBytes(dir.file("q_vox_items.csv"));
    std::string grouped;  // as a teacher types them: in tens, in either case
    for (int group = 0; group < 12; ++group) grouped += std::string(10, group < 6 ? 'y' : 'N') + " ";
    const ProgramRun r = run({"--score", "0", "--identity", "Zoë", "--answers", grouped, "--append", "q_vox_dat.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.substr(0, 6), "Zoë: ");
    const std::string record = r.out.substr(0, r.out.size() - 1);
    EXPECT_EQ(readBytes(dir.file("q_vox_dat.txt")), before + "Zo\xEB" + record.substr(4) + "\r\n");
    EXPECT_EQ(readBytes(dir.file("q_vox_items.csv")), itemLog);

    writeBytes(dir.file("plain.txt"), "");
    const ProgramRun plain = run({"--score", "0", "--identity", "Zoë", "--answers",
                                  std::string(60, 'y') + std::string(60, 'n'), "--append", "plain.txt"});
    EXPECT_EQ(plain.out, r.out);
}

TEST_F(CommandLine, ScoreFailsWithOneWhenTheFileIsNotThere) {
    const ProgramRun r =
        run({"--score", "0", "--identity", "Ana", "--answers", std::string(120, 'y'), "--append", "absent.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "q_vox_results: absent.txt: File not found\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent.txt")));
}

TEST_F(CommandLine, SummaryAndItemsReadOnlyTheirOwnKindOfFile) {
    const ProgramRun summary = run({"--summary", "q_vox_dat.txt"});
    EXPECT_EQ(summary.status, 0);
    EXPECT_EQ(summary.out.rfind("records: 2\n", 0), 0u);
    EXPECT_EQ(summary.err, "q_vox_dat.txt:2: not a result record\n");

    const ProgramRun items = run({"--items", "q_vox_items.csv"});
    EXPECT_EQ(items.status, 0);
    EXPECT_EQ(items.out, "word,level,takers,yes,yes_rate,mean_rt_ms,median_rt_ms\r\n");

    const ProgramRun wrongKind = run({"--items", "q_vox_dat.txt"});
    EXPECT_EQ(wrongKind.status, 2);
    EXPECT_NE(wrongKind.err.find("q_vox_results: q_vox_dat.txt: not an item log"), std::string::npos);
}

}  // namespace
}  // namespace qvox::testing
