/*
 * Runs the q_vox_results program end to end in a scratch working directory and checks its exit
 * status, standard output, standard error and the files it leaves. The CommandLine fixture lays
 * out a word file, a results file with one damaged line and an empty item log. Each test runs the
 * program with runResults, sometimes with a setup function that runs in the child first or with
 * another program in its place. In these tests the status is 0 on success, 2 for wrong usage or
 * input and 1 when output cannot be written, plus a separate status when a record was appended but
 * could not be printed. ReportCommands extends the fixture with a class whose item log keeps
 * identities as typed, for the PDF reports. The last test compares --summary --json with the text
 * summary and with ClassStats built in the test process from the same records.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/bands.h"
#include "engine/scoring.h"
#include "results/class_stats.h"
#include "results/fast/line_blocks.h"
#include "results/forms.h"
#include "results/number_text.h"
#include "tests/support/bytes.h"
#include "tests/support/syscall_fault.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"
#include "tests/support/run_program.h"

namespace qvox::testing {
namespace {

// Record layout: identity, raw score, adjusted score, word list with its counts for levels 1 to 5,
// then the level 0 (pseudo-word) count after the last colon, as variedClass below builds it.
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
    // Runs the built program with the fixture's directory as its working directory.
    ProgramRun run(const std::vector<std::string>& args) { return runResults(args, dir.path().string()); }
    // Lists every entry under the directory as path=content, with an empty content for anything
    // not a regular file. Two equal snapshots show nothing was created, removed or changed.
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
    // The damaged line is reported with its file and line number, and the run still ends with
    // status 0.
    EXPECT_EQ(r.err, "q_vox_dat.txt:2: not a result record\n");
    // The leading CR LF shows that the row starts its own line after the header, with the record
    // keeping its line number from the file.
    EXPECT_NE(r.out.find("\r\nq_vox_dat.txt,1,Orla Fenwickham,2550,1850,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\nq_vox_dat.txt,3,Ben,100,100,"), std::string::npos) << r.out;
}

// The plain-file commands need nothing beside the program; a PDF form or a
// database needs its helper, and without it the user is told which program
// could not start, and nothing is written.
TEST_F(CommandLine, RunsThePlainFileCommandsAloneAndSaysWhenItsHelperIsMissing) {
    TempDir alone;
    const std::string copy = alone.file("q_vox_results");
    // The program is copied alone into a fresh folder, with nothing installed beside it. The last
    // RunSetup field names the program to run, here that copy.
    std::filesystem::copy_file(QVOX_RESULTS_PROGRAM, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const auto runCopy = [&](const std::vector<std::string>& args) {
        return runResults(args, dir.path().string(), RunSetup{{}, 60, {}, copy});
    };
    // A file whose name merely begins like a URL is a file.
    std::filesystem::copy_file(dir.path() / "q_vox_dat.txt", dir.path() / "postgres_class.txt");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--csv", "q_vox_dat.txt"},
                                                 {"--csv", "postgres_class.txt"},
                                                 {"--summary", "q_vox_dat.txt"},
                                                 {"--items", "q_vox_items.csv"},
                                                 {"--form", "17", "--key"}}) {
        // The lone copy must print exactly what the build prints, for each plain-file command.
        const ProgramRun byCopy = runCopy(args), byBuild = run(args);
        EXPECT_EQ(byCopy.status, 0) << args[0];
        EXPECT_EQ(byCopy.out, byBuild.out) << args[0];
        EXPECT_EQ(byCopy.err, byBuild.err) << args[0];
    }
    // The helper is looked for relative to the copy's folder, at
    // ../libexec/q-vox/q_vox_results_full, which does not exist here.
    const std::string helper = alone.path().string() + "/../libexec/q-vox/q_vox_results_full";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--form", "17", "--pdf", "form.pdf"},
                                                 {"--class-report", "class.pdf", "q_vox_dat.txt"},
                                                 {"--csv", "q_vox_dat.txt", "postgresql://qvox@127.0.0.1:1/qvox"}}) {
        const ProgramRun failed = runCopy(args);
        EXPECT_EQ(failed.status, 2) << args[0];
        EXPECT_EQ(failed.out, "") << args[0];
        EXPECT_EQ(failed.err, "q_vox_results: cannot start " + helper + ": No such file or directory\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "form.pdf"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "class.pdf"));
}

TEST_F(CommandLine, ExitsWithTwoForAFileItCannotReadAfterReadingTheRest) {
    // The missing file comes first, yet the record from the readable file after it is still
    // printed before the status 2.
    const ProgramRun r = run({"--csv", "absent.txt", "q_vox_dat.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("q_vox_results: absent.txt: No such file or directory\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("q_vox_dat.txt,3,Ben"), std::string::npos);
}

TEST_F(CommandLine, RefusesToReadTheFileItsOutputGoesTo) {
    const std::string before = readBytes(dir.file("q_vox_dat.txt"));
    // The third argument sends standard output into the very file being read.
    const ProgramRun r = runResults({"--csv", "q_vox_dat.txt"}, dir.path().string(), dir.file("q_vox_dat.txt"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("q_vox_results: q_vox_dat.txt: is also the standard output"), std::string::npos) << r.err;
    // Only the start is compared: whatever the redirection did to the file's end, its old bytes
    // must not have been overwritten.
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
        {"-x"},
        {"q_vox_dat.txt", "-h"},
        {"--version", "q_vox_dat.txt"},
        {"--class-report", "class.pdf"},
        {"--class-report", "--title", "7b", "q_vox_dat.txt"},
        {"--taker-reports", "takers.pdf", "--title", "q_vox_dat.txt"},
        {"--taker-reports", "takers.pdf", "--first-attempts", "--latest-attempts", "q_vox_dat.txt"},
        {"--export", "--database", "postgresql://h/db"},
        {"--export", "out", "--database", "q_vox_dat.txt"},
        {"--export", "out", "--database", "postgresql://h/db", "--replace", "--replace"},
        {"--export", "out", "--database", "postgresql://h/db", "--class", ""},
        {"--export", "out", "q_vox_dat.txt"},
    };
    const auto before = filesNow();
    for (const auto& args : wrong) {
        std::string shown;
        // Each argument is cut to 20 characters, so a 120-letter answer does not flood the trace.
        for (const auto& a : args) shown += a.substr(0, 20) + " ";
        SCOPED_TRACE(shown);
        const ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: q_vox_results --csv [--first-attempts] FILE..."), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    // Not a single file may appear or change for any wrong usage.
    EXPECT_EQ(filesNow(), before);

    // Asked for, the usage goes to standard output with status 0.
    for (const char* option : {"--help", "-h"}) {
        const ProgramRun help = run({option});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("usage: q_vox_results", 0), 0u) << option;
    }
    const ProgramRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version is the program name and a dotted number, with nothing else on the line.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("q_vox_results [0-9]+(\\.[0-9]+)+\n"))) << version.out;
    EXPECT_EQ(filesNow(), before) << "no option may open the window on a file named after it";
}

TEST_F(CommandLine, AWrongLetterInTheAnswersIsQuotedWhole) {
    // Two-, three- and four-byte UTF-8 letters and a lone invalid byte. The message must quote the
    // whole letter, not its first byte.
    for (const char* letter : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF"}) {
        const ProgramRun r = run({"--score", "1", "--identity", "Ana", "--answers", std::string(60, 'y') + letter,
                                  "--append", "q_vox_dat.txt"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("not '" + std::string(letter) + "'\n"), std::string::npos) << r.err;
    }
}

TEST_F(CommandLine, FormPrintsTheItemsAndWritesNothing) {
    const auto before = filesNow();
    // Forms 0 and 9999 are printed. The snapshot taken before them shows that neither command
    // writes a file.
    const ProgramRun plain = run({"--form", "0"});
    const ProgramRun keyed = run({"--form", "9999", "--key"});
    EXPECT_EQ(filesNow(), before) << "neither the results file nor the item log may change";
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out.substr(0, 36), "1 l5n070f6\n2 l3n070f4\n3 l1n070f2\n4 l");
    // One line per item: 120 numbered lines, the last one starting with 120.
    EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 120);
    EXPECT_NE(plain.out.find("\n120 l"), std::string::npos);
    // With --key each line also carries the answer, as the pseudo item shows.
    EXPECT_EQ(keyed.out.substr(0, 28), "1 l1n031f2 6k\n2 l4n031f5 9k\n");
    EXPECT_NE(keyed.out.find(" l0n031f1 pseudo\n"), std::string::npos);
}

TEST_F(CommandLine, FormNamesAWordFileItCannotRead) {
    const ProgramRun r = run({"--form", "3", "--word-file", "nowhere.txt"});
    EXPECT_EQ(r.status, 2);
    // The reason the file could not be opened follows in parentheses.
    EXPECT_EQ(r.err, "q_vox_results: nowhere.txt: Cannot open file nowhere.txt (No such file or directory)\n");
}

// A device that never ends, a FIFO nobody writes to, a folder: each is
// refused at once by the engine's reader, never read or waited on.
TEST_F(CommandLine, WordFilesThatAreNoRegularFilesFailAtOnce) {
    // A FIFO with no writer would block a plain open for reading, and /dev/zero never ends. The
    // test passes only if both are refused before any read.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/dev/zero", "(not a regular file)"},
        {"fifo", "(not a regular file)"},
        {"q_vox_res", "(Is a directory)"},
    };
    // The --score case names the results file, which must come out unchanged.
    const std::string before = readBytes(dir.file("q_vox_dat.txt"));
    for (const auto& c : cases) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"--form", "17", "--word-file", c.path},
              std::vector<std::string>{"--form", "17", "--pdf", "form.pdf", "--word-file", c.path},
              std::vector<std::string>{"--score", "17", "--identity", "Ana", "--answers", std::string(120, 'n'),
                                       "--append", "q_vox_dat.txt", "--word-file", c.path}}) {
            SCOPED_TRACE(command[0] + " " + command.back());
            const ProgramRun r = runResults(command, dir.path().string(), RunSetup{{}, 10});
            EXPECT_EQ(r.status, 2);
            // The path is named twice: once as the file the error is about and once in the
            // engine's message.
            EXPECT_EQ(r.err, "q_vox_results: " + std::string(c.path) + ": Cannot open file " + c.path + " " +
                                 c.reason + "\n");
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_EQ(readBytes(dir.file("q_vox_dat.txt")), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("form.pdf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("class.pdf")));
}

int pdfPages(const std::string& pdf) {
    // Counts page objects. [^s] keeps the /Type /Pages node of the page tree out of the count.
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
    // The key adds a second page to the form's one.
    EXPECT_EQ(pdfPages(keyedPdf), 2);

    const ProgramRun nowhere = run({"--form", "17", "--pdf", "no/such/folder/form.pdf"});
    // A PDF that cannot be created is an output failure: status 1, with the path named first.
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err.rfind("q_vox_results: no/such/folder/form.pdf: ", 0), 0u) << nowhere.err;
}

// A PDF that could not be written whole leaves the file of that name as it
// was, byte for byte, and nothing beside it; the status says it failed.
TEST_F(CommandLine, APdfThatCannotBeWrittenWholeKeepsTheOldFile) {
    // Each fault is set up in the child before the program runs, and each makes the PDF fail at a
    // different step.
    const struct {
        const char* fault;
        std::function<void()> inChild;
    } cases[] = {
        {"the file-size limit cuts the write short",
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{8192, 8192};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         }},
        {"every write to a file fails: disk full", [] { failSyscallFrom(__NR_write, 3, ENOSPC); }},
        {"the sync fails", [] { failSyscallFrom(__NR_fsync, 3, EIO); }},
    };
    const std::string old = "%PDF-1.4 the form printed last week\n%%EOF\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // The same old file is written before each case, so every case starts from it.
        writeBytes(dir.file("form.pdf"), old);
        const auto before = filesNow();
        const ProgramRun r =
            runResults({"--form", "4711", "--key", "--pdf", "form.pdf"}, dir.path().string(), RunSetup{{}, 60, c.inChild});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("q_vox_results: form.pdf: "), std::string::npos) << r.err;
        // The snapshot also shows that no part-written file was left beside the old one.
        EXPECT_EQ(filesNow(), before);
    }
    // Without a fault the same command replaces it.
    EXPECT_EQ(run({"--form", "4711", "--key", "--pdf", "form.pdf"}).status, 0);
    // The run without a fault must change the file, or the checks above would prove nothing.
    EXPECT_NE(readBytes(dir.file("form.pdf")), old);
}

TEST_F(CommandLine, ScoreAppendsOneRecordAndNothingToTheItemLog) {
    const std::string before = readBytes(dir.file("q_vox_dat.txt"));
    const std::string itemLog = readBytes(dir.file("q_vox_items.csv"));
    // As a teacher types them: in tens, in either case, the groups parted by
    // blanks, tabs or the no-break spaces a spreadsheet copies.
    const char* const gaps[] = {" ", "\xC2\xA0", "\t", "\xE2\x80\xAF"};
    // The answers open with a no-break space. Then come twelve groups of ten letters, 60 y then 60
    // N, each followed by the next of the four gaps in turn: 120 letters in all.
    std::string grouped = "\xC2\xA0";
    for (int group = 0; group < 12; ++group) grouped += std::string(10, group < 6 ? 'y' : 'N') + gaps[group % 4];
    const ProgramRun r = run({"--score", "0", "--identity", "Zoë", "--answers", grouped, "--append", "q_vox_dat.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The printed record begins with the identity as typed, in UTF-8.
    ASSERT_EQ(r.out.substr(0, 6), "Zoë: ");
    const std::string record = r.out.substr(0, r.out.size() - 1);
    // The file stores the identity in the code page. Zoë is four bytes in UTF-8 but three there,
    // so substr(4) drops the UTF-8 name and the single byte 0xEB stands for the ë. The printed
    // newline becomes CR LF in the file.
    EXPECT_EQ(readBytes(dir.file("q_vox_dat.txt")), before + "Zo\xEB" + record.substr(4) + "\r\n");
    EXPECT_EQ(readBytes(dir.file("q_vox_items.csv")), itemLog);

    writeBytes(dir.file("plain.txt"), "");
    // The same answers typed as plain letters, appended to an empty file, give the same record.
    const ProgramRun plain = run({"--score", "0", "--identity", "Zoë", "--answers",
                                  std::string(60, 'y') + std::string(60, 'n'), "--append", "plain.txt"});
    EXPECT_EQ(plain.out, r.out);
}

TEST_F(CommandLine, ScoreFailsWithOneWhenTheFileIsNotThere) {
    const ProgramRun r =
        run({"--score", "0", "--identity", "Ana", "--answers", std::string(120, 'y'), "--append", "absent.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "q_vox_results: absent.txt: File not found\n");
    // A missing results file is not created by appending.
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent.txt")));
}

TEST_F(CommandLine, ScoreThatAppendedButCouldNotPrintHasItsOwnStatus) {
    const std::string before = readBytes(dir.file("q_vox_dat.txt"));
    const ProgramRun r =
        runResults({"--score", "0", "--identity", "Ana", "--answers", std::string(120, 'y'), "--append", "q_vox_dat.txt"},
                   dir.path().string(), RunSetup{"/dev/full"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("q_vox_results: standard output: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the line was appended to q_vox_dat.txt"), std::string::npos) << r.err;
    const std::string after = readBytes(dir.file("q_vox_dat.txt"));
    EXPECT_EQ(after.rfind(before, 0), 0u);
    EXPECT_EQ(after.substr(before.size()).rfind("Ana: ", 0), 0u);
    // Exactly one line was added after the old contents, and it begins with the given identity.
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n') + 1);
}

// A pasted identity far beyond any name (more than a command line can pass,
// so saved as the test window saves it): every reader takes the line.
TEST_F(CommandLine, AHugeIdentityGivesALineTheReaderTakes) {
    writeBytes(dir.file("q_vox_dat.txt"), "");
    // The identity is too long to pass on a command line, so scorePaperForm is called in this
    // process. It gets form 0, the identity, 120 n answers, the word file and the results file.
    results::scorePaperForm(0, std::string(1'200'000, 'a'), std::string(120, 'n'), dir.file("q_vox_res/english10k.txt"),
                            dir.file("q_vox_dat.txt"));
    // Only the first 1000 characters are kept, followed by the count of the rest: 1,200,000 - 1000
    // = 1,199,000.
    const std::string kept = std::string(1000, 'a') + " [... 1199000 more characters]";
    // All 120 answers were n, so both scores and every count are 0.
    EXPECT_EQ(readBytes(dir.file("q_vox_dat.txt")), kept + ": 0: 0: English 10K 0 0 0 0 0: 0 \r\n");
    const ProgramRun csv = run({"--csv", "q_vox_dat.txt"});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.err, "");
    EXPECT_NE(csv.out.find("q_vox_dat.txt,1," + kept + ",0,0,"), std::string::npos);
}

TEST_F(CommandLine, AFileNamedTwiceIsReadOnce) {
    // Through the symlink and through ./ the program reaches the same file under three names. It
    // tells them apart by the file, not by the name.
    std::filesystem::create_symlink("q_vox_dat.txt", dir.file("link.txt"));
    const ProgramRun once = run({"--csv", "q_vox_dat.txt"});
    const ProgramRun twice = run({"--csv", "q_vox_dat.txt", "./q_vox_dat.txt", "link.txt"});
    EXPECT_EQ(twice.status, 0);
    EXPECT_EQ(twice.out, once.out);
    // Only the later names are reported, and the output stays that of a single read.
    EXPECT_EQ(twice.err, once.err +
                             "q_vox_results: ./q_vox_dat.txt: the same file as q_vox_dat.txt, read once\n"
                             "q_vox_results: link.txt: the same file as q_vox_dat.txt, read once\n");
}

TEST_F(CommandLine, SummaryAndItemsReadOnlyTheirOwnKindOfFile) {
    const ProgramRun summary = run({"--summary", "q_vox_dat.txt"});
    EXPECT_EQ(summary.status, 0);
    // Only the two whole records are counted, and the torn line is reported.
    EXPECT_EQ(summary.out.rfind("records: 2\n", 0), 0u);
    EXPECT_EQ(summary.err, "q_vox_dat.txt:2: not a result record\n");

    const ProgramRun items = run({"--items", "q_vox_items.csv"});
    EXPECT_EQ(items.status, 0);
    // An item log holding only its header gives the table's header and no rows.
    EXPECT_EQ(items.out, "word,level,takers,yes,yes_rate,mean_rt_ms,median_rt_ms,item_total_n,item_total_r,weak\r\n");

    for (const char* other : {"q_vox_dat.txt", "/dev/zero"}) {
        // A results file and an endless device are each refused as not being an item log, with
        // status 2.
        const ProgramRun wrongKind = runResults({"--items", other}, dir.path().string(), RunSetup{{}, 10});
        EXPECT_EQ(wrongKind.status, 2);
        EXPECT_NE(wrongKind.err.find("q_vox_results: " + std::string(other) + ": not an item log"), std::string::npos)
            << wrongKind.err;
    }
}

// Item log rows of one test: position p is word wp of level p % 6, answered
// yes where yes[p - 1] is 'y'.
std::string logRows(const std::string& time, const std::string& who, int code, const std::string& yes) {
    std::string rows;
    // The set is (p - 1) / 6 + 1 and the level is p % 6. Position 6 is set 1, level 0, and
    // position 7 is set 2, level 1. The rt_ms column is left empty.
    for (std::size_t p = 1; p <= yes.size(); ++p)
        rows += time + "," + who + "," + std::to_string(code) + ",English 10K," + std::to_string(p) + "," +
                std::to_string((p - 1) / 6 + 1) + ",w" + std::to_string(p) + "," + std::to_string(p % 6) + "," +
                (yes[p - 1] == 'y' ? "yes" : "no") + ",\r\n";
    return rows;
}

// Ben's 100/100 (one yes in 6k and 7k, none else) is the second test of the
// log; the first, with other counts, is a test whose result line was lost.
TEST_F(CommandLine, CsvAddsFinishTimeAndCodeFromTheItemLogBeside) {
    writeBytes(dir.file("q_vox_items.csv"),
               "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n" +
                   logRows("2026-12-17T09:00:00Z", "Ben", 3, "yyy") + logRows("2026-12-17T09:15:02Z", "Ben", 42, "yy"));
    const ProgramRun r = run({"--csv", "q_vox_dat.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(",flags,finished_utc,code,test_id,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(",68.00,,,,,0.9922,0.4713,0.7824,0.3243,0.0500,0.0798,0.0942,,\r\n"), std::string::npos) << "Orla is not in the log: " << r.out;
    const std::size_t ben = r.out.find("q_vox_dat.txt,3,Ben,");
    ASSERT_NE(ben, std::string::npos) << r.out;
    const std::string benRow = r.out.substr(ben, r.out.find("\r\n", ben) - ben);
    // The finish time and code of the matching test. The test_id column stays empty because this
    // log has none.
    EXPECT_NE(benRow.find(",2026-12-17T09:15:02Z,42,,"), std::string::npos) << benRow;
    EXPECT_TRUE(benRow.ends_with(",,")) << "no times in the log: " << benRow;

    // An item log that cannot be read is reported, yet the CSV still goes out with status 0.
    writeBytes(dir.file("q_vox_items.csv"), "not an item log\r\n");
    const ProgramRun broken = run({"--csv", "q_vox_dat.txt"});
    EXPECT_EQ(broken.status, 0) << "the records still go out";
    EXPECT_NE(broken.err.find("q_vox_items.csv: not an item log"), std::string::npos) << broken.err;
    EXPECT_NE(broken.out.find("q_vox_dat.txt,3,Ben,"), std::string::npos);
}

TEST_F(CommandLine, MatrixWritesOneRowPerTestAndOneColumnPerPosition) {
    writeBytes(dir.file("q_vox_items.csv"),
               "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n" +
                   logRows("2026-12-17T09:00:00Z", "'=Ana", 3, "yyyyyy") + logRows("2026-12-17T09:15:02Z", "\"B, C\"", 42, "nn"));
    const ProgramRun r = run({"--matrix", "q_vox_items.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string header = "identity,code,finished_utc,word_list";
    for (int p = 1; p <= 120; ++p) header += ",p" + std::to_string(p);
    // Yes is right for the real words of positions 1-5, wrong for the
    // pseudo-word at 6; no is wrong for real words. No test ids in this log.
    const std::string expected = header + ",test_id\r\n" +
                                 "'=Ana,3,2026-12-17T09:00:00Z,English 10K,1,1,1,1,1,0" + std::string(115, ',') + "\r\n" +
                                 "\"B, C\",42,2026-12-17T09:15:02Z,English 10K,0,0" + std::string(119, ',') + "\r\n";
    EXPECT_EQ(r.out, expected);
}

// Item log rows of the second form: a test with these yes counts (the
// first positions of each level answered yes) and its test id.
std::string testRows(const std::string& time, const std::string& who, const LevelCounts& counts, const std::string& id) {
    std::string rows;
    LevelCounts left = counts;
    for (int p = 1; p <= 120; ++p) {
        const int level = p % 6;
        // The first counts[level] positions of each level are answered yes and the rest no. Every
        // test here has code 7, and the test id goes after the empty rt_ms field.
        const bool yes = left[static_cast<std::size_t>(level)]-- > 0;
        rows += time + "," + who + ",7,English 10K," + std::to_string(p) + "," + std::to_string((p - 1) / 6 + 1) + ",w" +
                std::to_string(p) + "," + std::to_string(level) + "," + (yes ? "yes" : "no") + ",," + id + "\r\n";
    }
    return rows;
}

// A class with two retakes: "ana " is Ana's second test (blanks and case
// aside), and Ben took the test twice in one second (two test ids). The two
// names Windows-1252 makes "???" are two takers, told apart by the item
// log. Raw scores: Ana 2500, Ben 2000, ana 5000, 王小明 3000, 李小红 3500,
// Ben 4500; first attempts are 2500, 2000, 3000 and 3500: mean 2750, SD
// sqrt((250² + 750² + 250² + 750²) / 3) = 645.50, median 2750.
TEST_F(CommandLine, FirstAttemptsLeaveRetakesOutOfEveryTable) {
    const std::string wang = "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", li = "\xE6\x9D\x8E\xE5\xB0\x8F\xE7\xBA\xA2";
    // No pseudo-word answered yes, and n yes answers at each of levels 1 to 5.
    const auto even = [](int n) { return LevelCounts{0, n, n, n, n, n}; };
    // The records in the order of their lines, 1 to 6.
    const std::pair<std::string, int> records[] = {{"Ana", 10}, {"Ben", 8}, {"ana ", 20}, {"???", 12}, {"???", 14}, {"Ben", 18}};
    std::string lines;
    for (const auto& [who, n] : records) lines += recordForCounts(who, "English 10K", even(n)) + "\r\n";
    writeBytes(dir.file("q_vox_dat.txt"), lines);
    writeBytes(dir.file("q_vox_items.csv"),
               "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms,test_id\r\n" +
                   testRows("2026-12-17T09:15:02Z", "Ben", even(8), "00000000000000b1") +
                   testRows("2026-12-17T09:20:00Z", wang, even(12), "00000000000000c1") +
                   testRows("2026-12-17T09:20:00Z", li, even(14), "00000000000000d1") +
                   testRows("2026-12-17T09:15:02Z", "Ben", even(18), "00000000000000b2"));

    const ProgramRun all = run({"--summary", "q_vox_dat.txt"});
    // With no option all six records go into the raw row.
    EXPECT_NE(all.out.find("raw                   6"), std::string::npos) << all.out;
    const ProgramRun summary = run({"--summary", "--first-attempts", "q_vox_dat.txt"});
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.out.rfind("Retakes left out: 2 records\n\nrecords: 4\n", 0), 0u) << summary.out;
    EXPECT_NE(summary.out.find("raw                   4   2750.00    645.50   2750.00   2000.00   3500.00\n"),
              std::string::npos)
        << summary.out;
    // With flagged takers left out as well: a retake is left out as a retake.
    const ProgramRun both = run({"--summary", "--leave-out-flagged", "--first-attempts", "q_vox_dat.txt"});
    // A record left out as a retake is not counted again among the flagged.
    EXPECT_EQ(both.out.rfind("Retakes left out: 2 records\nFlagged takers left out: 0 records\n\nrecords: 4\n", 0), 0u)
        << both.out;

    const ProgramRun csv = run({"--csv", "--first-attempts", "q_vox_dat.txt"});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.err, "retakes left out: 2\n");
    std::vector<std::string> rows;
    // Splits the CSV on CR LF. rows[0] is the header and the four rows after it are the first
    // attempts.
    for (std::size_t at = 0; at < csv.out.size();) {
        const std::size_t end = csv.out.find("\r\n", at);
        rows.push_back(csv.out.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(rows.size(), 5u) << csv.out;
    EXPECT_EQ(rows[1].substr(0, rows[1].find(",2500,")), "q_vox_dat.txt,1,Ana");
    EXPECT_EQ(rows[2].substr(0, rows[2].find(",2000,")), "q_vox_dat.txt,2,Ben");
    EXPECT_EQ(rows[3].substr(0, rows[3].find(",3000,")), "q_vox_dat.txt,4," + wang);
    EXPECT_EQ(rows[4].substr(0, rows[4].find(",3500,")), "q_vox_dat.txt,5," + li);
    // The test id shows that the kept row took its item log data from the first test, not the
    // second.
    EXPECT_NE(rows[2].find(",00000000000000b1,"), std::string::npos) << "Ben's first test, not his second: " << rows[2];

    // The matrix: Ben's second test of the same second is his retake.
    const ProgramRun matrix = run({"--matrix", "--first-attempts", "q_vox_items.csv"});
    EXPECT_EQ(matrix.err, "retakes left out: 1\n");
    EXPECT_EQ(std::count(matrix.out.begin(), matrix.out.end(), '\n'), 4) << matrix.out;
    EXPECT_EQ(matrix.out.find("00000000000000b2"), std::string::npos) << matrix.out;
}

// The text of a PDF as a reader copies it (pdftotext, poppler-utils).
std::string pdfText(const std::string& pdf) {
    // Runs pdftotext in place of the program. The "-" sends the text to standard output, read here
    // as UTF-8.
    const ProgramRun r = runResults({"-enc", "UTF-8", pdf, "-"}, ".", RunSetup{{}, 60, {}, "/usr/bin/pdftotext"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// A class as the server's file store leaves it: the item log keeps each name
// as typed, the results file what its code page could hold of it. Ben took
// the test twice (the second time as "ben"); Nguyễn's stored raw score was
// edited, which flags the record.
class ReportCommands : public CommandLine {
protected:
    void SetUp() override {
        CommandLine::SetUp();
        // Each results line is paired with the identity as typed. An empty identity gives that
        // record no item log rows.
        const std::vector<std::pair<std::string, std::string>> records = {
            {"Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 ", ""},
            {"Ben: 100: 100: English 10K 1 1 0 0 0: 0 ", "Ben"},
            {"??????: 100: 100: English 10K 1 1 0 0 0: 0 ", "\u0391\u03bb\u03ad\u03be\u03b7\u03c2"},
            {"Nguy?n Th? \xc1nh: 999: 150: English 10K 1 1 1 0 0: 0 ", "Nguy\u1ec5n Th\u1ecb \u00c1nh"},
            {"ben: 200: 200: English 10K 1 1 1 1 0: 0 ", "ben"},
        };
        std::string results, log = "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms,test_id\r\n";
        // The minute gives each logged test its own finish time, the code 30 + minute and the test
        // id id plus the minute. The first logged test gets minute 11 and code 41.
        int minute = 10;
        for (const auto& [line, typed] : records) {
            results += line + "\r\n";
            if (typed.empty()) continue;
            ++minute;
            // One yes at each level the line counts one (6k, 7k, ...), as logRows answers.
            const std::size_t levels = line.find(" 1 1 1 1 ") != std::string::npos ? 4
                                       : line.find(" 1 1 1 ") != std::string::npos ? 3 : 2;
            const std::string rows =
                logRows("2026-12-17T09:" + std::to_string(minute) + ":00Z", typed, 30 + minute, std::string(levels, 'y'));
            // Appends the test id to each row as its test_id column.
            for (std::size_t at = 0, end; (end = rows.find("\r\n", at)) != std::string::npos; at = end + 2)
                log += rows.substr(at, end - at) + ",id" + std::to_string(minute) + "\r\n";
        }
        writeBytes(dir.file("q_vox_dat.txt"), results);
        writeBytes(dir.file("q_vox_items.csv"), log);
    }
};

TEST_F(ReportCommands, PrintTheClassNameAndEveryIdentityAsTyped) {
    const std::vector<std::string> everyone = {"Orla Fenwickham", "Ben", "\u0391\u03bb\u03ad\u03be\u03b7\u03c2",
                                               "Nguy\u1ec5n Th\u1ecb \u00c1nh", "ben"};
    // As on a server or from cron: no display, no platform chosen.
    const auto noDisplay = [] {
        // Runs in the child, so the report must be drawn without any display.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) ::unsetenv(name);
    };
    for (const std::string command : {"--class-report", "--taker-reports"}) {
        SCOPED_TRACE(command);
        const ProgramRun r = runResults({command, "report.pdf", "--title", "7b English", "q_vox_dat.txt"},
                                        dir.path().string(), RunSetup{{}, 60, noDisplay});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::string text = pdfText(dir.file("report.pdf"));
        EXPECT_NE(text.find("7b English"), std::string::npos) << text;
        for (const std::string& name : everyone) EXPECT_NE(text.find(name + "\n"), std::string::npos) << name;
        EXPECT_EQ(text.find("??????"), std::string::npos) << "the code page's stand-ins";
    }
    // The last run wrote the taker reports, one page for each of the five records.
    EXPECT_EQ(pdfPages(readBytes(dir.file("report.pdf"))), 5) << "one page per taker";
    EXPECT_NE(pdfText(dir.file("report.pdf")).find("form 42"), std::string::npos) << "the form from the item log";

    // Without a title the class is its folder.
    ASSERT_EQ(run({"--class-report", "report.pdf", "q_vox_dat.txt"}).status, 0);
    // The class takes its name from the folder the command runs in.
    EXPECT_NE(pdfText(dir.file("report.pdf")).find("Class " + dir.path().filename().string()), std::string::npos);
}

// As the results window's switches: retakes by name (however cased), and
// flagged takers left out of the figures yet still listed.
TEST_F(ReportCommands, ChooseAttemptsAndLeaveOutFlaggedTakers) {
    // Each case lists the page count and whether each spelling of the retaken name appears. The
    // retake is matched whatever its case.
    const struct {
        std::vector<std::string> options;
        int pages;
        bool firstBen, secondBen;
    } cases[] = {
        {{}, 5, true, true},
        {{"--first-attempts"}, 4, true, false},
        {{"--latest-attempts"}, 4, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "all" : c.options[0]);
        std::vector<std::string> args{"--taker-reports", "takers.pdf"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("q_vox_dat.txt");
        ASSERT_EQ(run(args).status, 0);
        const std::string text = pdfText(dir.file("takers.pdf"));
        EXPECT_EQ(pdfPages(readBytes(dir.file("takers.pdf"))), c.pages);
        EXPECT_EQ(text.find("\nBen\n") != std::string::npos, c.firstBen);
        EXPECT_EQ(text.find("\nben\n") != std::string::npos, c.secondBen);
    }
    ASSERT_EQ(run({"--class-report", "class.pdf", "--leave-out-flagged", "q_vox_dat.txt"}).status, 0);
    const std::string text = pdfText(dir.file("class.pdf"));
    // The record with the edited raw score is the one flagged. It is named in the report but not
    // counted, which leaves four records.
    EXPECT_NE(text.find("Left out of every figure as flagged (1): Nguy\u1ec5n Th\u1ecb \u00c1nh"), std::string::npos) << text;
    EXPECT_NE(text.find("4 records"), std::string::npos);
}

// Long names and many flags wrap their rows: the list of takers breaks its
// pages where they end, and no row runs off a page; a taker's page makes
// room for every flag.
TEST_F(ReportCommands, ListEveryTakerHoweverTheRowsWrap) {
    std::string results;
    // The literal is split after \xe7 because a hex escape goes on through any hex digits that
    // follow, and the next letter, a, is one.
    for (int i = 10; i < 55; ++i)
        results += "Maria Fernanda Gon\xe7" "alves da Silva Pereira " + std::to_string(i) +
                   ": 9999: 150: English 10K 1 1 1 0 0: 9 \r\n";
    writeBytes(dir.file("long.txt"), results);
    ASSERT_EQ(run({"--class-report", "class.pdf", "long.txt"}).status, 0);
    const std::string text = pdfText(dir.file("class.pdf"));
    for (int i = 10; i < 55; ++i)
        EXPECT_NE(text.find("Silva Pereira " + std::to_string(i) + "\n"), std::string::npos) << i;

    // A taker's page with a name of many words and every flag keeps them all.
    writeBytes(dir.file("long.txt"), "Maria Fernanda Gon\xe7" "alves da Silva Pereira de Albuquerque e Vasconcelos "
                                     "Cavalcanti Figueiredo Bragan\xe7" "a Orleans: 9999: 150: English 10K 21 1 1 0 0: 9 \r\n");
    ASSERT_EQ(run({"--taker-reports", "takers.pdf", "long.txt"}).status, 0);
    const std::string page = pdfText(dir.file("takers.pdf"));
    for (const char* flag : {"over 20:", "many false alarms:", "no discrimination:", "raw score mismatch:",
                             "adjusted score mismatch:"})
        EXPECT_NE(page.find(flag), std::string::npos) << flag;
}

// Nothing is written where the report would mislead or replace data, and the
// status says why: 2 for the inputs, 1 for the output.
TEST_F(ReportCommands, WriteNothingWhenTheInputsOrTheOutputFail) {
    writeBytes(dir.file("empty.txt"), "");
    // A report already in place must stay as it is in every case below.
    writeBytes(dir.file("report.pdf"), "%PDF-1.4 last week's report\n%%EOF\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--class-report", "report.pdf", "empty.txt"}, 2,
         "q_vox_results: report.pdf: not written: the input holds no result record to report on\n"},
        {{"--taker-reports", "report.pdf", "q_vox_dat.txt", "absent.txt"}, 2,
         "q_vox_results: absent.txt: No such file or directory\n"
         "q_vox_results: report.pdf: not written, since an input could not be read\n"},
        {{"--class-report", "q_vox_dat.txt", "q_vox_dat.txt"}, 1,
         "q_vox_results: q_vox_dat.txt: is q_vox_dat.txt, which is read; a report never replaces its inputs\n"},
        {{"--class-report", "q_vox_items.csv", "q_vox_dat.txt"}, 1,
         "q_vox_results: q_vox_items.csv: is q_vox_items.csv, which is read; a report never replaces its inputs\n"},
    };
    for (const auto& c : cases) {
        // The third argument names each case: the input, or the output in the cases where an input
        // is named as the output.
        SCOPED_TRACE(c.args[2]);
        const auto before = filesNow();
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.message);
        // Whatever the status, no file may appear or change.
        EXPECT_EQ(filesNow(), before);
    }
    const ProgramRun nowhere = run({"--class-report", "no/such/folder/class.pdf", "q_vox_dat.txt"});
    EXPECT_EQ(nowhere.status, 1);
    // A report that cannot be created is an output failure: status 1, with the path named first.
    EXPECT_EQ(nowhere.err.rfind("q_vox_results: no/such/folder/class.pdf: ", 0), 0u) << nowhere.err;
}

}  // namespace
namespace {

// A class whose records spread over the scale, some of them flagged (too
// many pseudo-words, a hand-edited score), as lines and as the workbench's
// class statistics of the same lines, each record `times` times over.
struct VariedClass {
    // The results file text, repeated times over.
    std::string lines;
    // The same records as the program would read them, for ClassStats built in this process.
    results::RecordStore store;
};

VariedClass variedClass(int records, int times) {
    VariedClass out;
    const std::uint16_t file = out.store.addFile("q_vox_dat.txt");
    std::uint32_t seed = 12345;
    // A linear congruential generator with the ANSI C rand constants and a fixed seed gives the
    // same class on every run. Its upper bits, taken modulo below, give 0 to below - 1.
    const auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::int64_t>((seed >> 16) % static_cast<std::uint32_t>(below));
    };
    std::string once;
    std::vector<std::pair<std::string, LevelCounts>> made;
    for (int r = 0; r < records; ++r) {
        LevelCounts counts{};
        // Every seventh record may have up to 11 pseudo-words, the rest up to 3.
        counts[0] = next(r % 7 == 0 ? 12 : 4);
        // Level L gets 3 * (5 - L) plus 0 to 20 - 3L: level 1 ranges over 12 to 29 and level 5
        // over 0 to 5.
        for (int level = 1; level < kLevels; ++level) counts[static_cast<std::size_t>(level)] = next(21 - 3 * level) + 3 * (5 - level);
        const Scores scores = scoreCounts(counts);
        // Every eleventh record has an adjusted score 50 above what scoreCounts gives, so it no
        // longer matches its counts.
        const std::int64_t adjusted = r % 11 == 0 ? scores.adjusted + 50 : scores.adjusted;
        std::string line = "T" + std::to_string(r) + ": " + std::to_string(scores.raw) + ": " + std::to_string(adjusted) +
                           ": English 10K";
        for (int level = 1; level < kLevels; ++level) line += " " + std::to_string(counts[static_cast<std::size_t>(level)]);
        line += ": " + std::to_string(counts[0]) + " \r\n";
        once += line;
        made.emplace_back(line, counts);
    }
    // Line numbers run on across the copies, 1 to records * times, as the program numbers the
    // lines of the repeated file.
    std::int64_t lineNumber = 0;
    for (int t = 0; t < times; ++t) {
        out.lines += once;
        for (const auto& [line, counts] : made) {
            const std::size_t colon = line.find(": ");
            // The raw score follows the first ": " and the adjusted score the second, which is how
            // the program reads them back.
            const std::int32_t raw = std::stoi(line.substr(colon + 2));
            const std::int32_t adjusted = std::stoi(line.substr(line.find(": ", colon + 2) + 2));
            out.store.add(file, ++lineNumber, line.substr(0, colon), raw, adjusted, "English 10K", counts);
        }
    }
    return out;
}

// A JSON null becomes nullopt, so it compares equal to a figure the class view has none of.
std::optional<double> numberOrNone(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    return value.get<double>();
}

}  // namespace

// The class page draws what --summary --json gives: it must be the figures of
// the text summary and of the workbench's class view, read on one thread or
// in blocks on several.
TEST_F(CommandLine, SummaryAsJsonGivesTheFiguresOfTheTextAndOfTheClassView) {
    struct Case {
        const char* what;
        int times;  // a file of 16 MB or more is read in blocks
        bool leaveOutFlagged;
    } cases[] = {{"small", 1, false}, {"small, flagged left out", 1, true}, {"in blocks", 800, false},
                 {"in blocks, flagged left out", 800, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VariedClass varied = variedClass(500, c.times);
        writeBytes(dir.file("class.txt"), varied.lines);
        // 500 records copied 800 times reach kBlockFileBytes, so the program takes its
        // block-reading path.
        if (c.times > 1) { ASSERT_GE(varied.lines.size(), results::fast::kBlockFileBytes); }
        std::vector<std::string> args{"--summary"};
        if (c.leaveOutFlagged) args.emplace_back("--leave-out-flagged");
        args.emplace_back("class.txt");
        const ProgramRun text = run(args);
        // The same command with --json right after --summary.
        args.insert(args.begin() + 1, "--json");
        const ProgramRun data = run(args);
        ASSERT_EQ(data.status, 0) << data.err;
        const nlohmann::json j = nlohmann::json::parse(data.out);

        results::ClassStats stats;
        stats.setLeaveOutFlagged(c.leaveOutFlagged);
        stats.addAll(varied.store);
        const results::ClassSummary& summary = stats.summary();
        EXPECT_EQ(j["records"], summary.records());
        EXPECT_GT(j["records"].get<std::int64_t>(), 0);
        EXPECT_EQ(j["left_out"], stats.leftOutCount());
        if (c.leaveOutFlagged) { EXPECT_GT(stats.leftOutCount(), 0u); }

        // The class view's histogram and band profile, to the last bit.
        const results::AdjustedBins bins = results::adjustedBins(stats);
        EXPECT_EQ(j["histogram"]["start"].get<double>(), bins.start);
        EXPECT_EQ(j["histogram"]["bin_width"].get<double>(), bins.width);
        EXPECT_EQ(j["histogram"]["counts"].get<std::vector<std::int64_t>>(), bins.counts);
        EXPECT_EQ(numberOrNone(j["histogram"]["mean"]), summary.distribution(results::Score::Adjusted).mean());
        EXPECT_EQ(numberOrNone(j["histogram"]["sd"]), summary.distribution(results::Score::Adjusted).sd());
        ASSERT_EQ(j["profile"].size(), results::kProfileLevels.size());
        for (std::size_t k = 0; k < results::kProfileLevels.size(); ++k) {
            const int level = results::kProfileLevels[k];
            EXPECT_EQ(j["profile"][k]["band"], kBandNames[static_cast<std::size_t>(level)]);
            EXPECT_EQ(numberOrNone(j["profile"][k]["mean"]), stats.levelRate(level).mean());
            EXPECT_EQ(numberOrNone(j["profile"][k]["sd"]), stats.levelRate(level).sd());
        }

        // Every score's row, as the text prints it.
        std::map<std::string, std::vector<std::string>> rows;
        std::istringstream lines(text.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
            // A score row has seven words: the score's name, then n, mean, sd, median, min and
            // max. Rows are keyed by name.
            if (row.size() == 7) rows[row[0]] = {row.begin() + 1, row.end()};
        }
        ASSERT_EQ(j["scores"].size(), results::scoreTable().size());
        for (const nlohmann::json& score : j["scores"]) {
            const auto& row = rows[score["score"].get<std::string>()];
            ASSERT_EQ(row.size(), 6u) << score;
            EXPECT_EQ(std::to_string(score["n"].get<std::int64_t>()), row[0]);
            const char* figures[] = {"mean", "sd", "median", "min", "max"};
            for (int f = 0; f < 5; ++f)
                EXPECT_EQ(score[figures[f]].is_null() ? "-" : score[figures[f]].get<std::string>(), row[f + 1]) << score;
        }
        // Every flag the JSON lists must also be named in the text summary.
        for (const nlohmann::json& flag : j["flags"])
            EXPECT_NE(text.out.find(flag["flag"].get<std::string>()), std::string::npos) << flag;
    }
}

}  // namespace qvox::testing
