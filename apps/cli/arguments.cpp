/*
 * Turns the arguments after the program's name into one Arguments value. parseArguments takes the
 * first argument as the command, then hands a shared Cursor to that command's parser, which
 * consumes every remaining argument. Each parser accepts only its command's options, throws
 * UsageError on a repeat, a missing value or a missing required option, and fills just the
 * Arguments fields its command uses. The file commands share parseFiles, where any argument that
 * is not one of that command's options becomes an input file; --form, --score and --export refuse
 * unknown arguments instead. usageText holds the help text that goes out with every usage error.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "cli/inputs.h"
#include "engine/test_run.h"
#include "engine/word_list.h"
#include "results/paper_answers.h"

namespace qvox::cli {
namespace {

// A test code as the taker picks it: 0 to 9999.
std::int32_t parseCode(const std::string& text) {
    // parseTestCode yields an empty optional for text it refuses; the message then quotes that
    // text exactly as typed.
    if (const auto code = results::parseTestCode(text)) return *code;
    throw UsageError("the code must be a number from 0 to 9999, not '" + text + "'");
}

// Blanks may group the answers (in tens, say, as the paper form's rows are
// easier to check that way); case does not matter.
std::string normalisedAnswers(const std::string& text) {
    // The result is either the cleaned answer string or a problem; only the string passes, moved
    // out of the variant rather than copied.
    auto parsed = results::parsePaperAnswers(text);
    if (auto* answers = std::get_if<std::string>(&parsed)) return std::move(*answers);
    const auto& problem = std::get<results::AnswersProblem>(parsed);
    // A NotAnAnswer problem names the offending character; every other problem is read as
    // WrongAnswerCount, whose count is set against kTestLength in the message.
    if (const auto* wrong = std::get_if<results::NotAnAnswer>(&problem))
        throw UsageError("--answers takes only the letters y and n, not '" + wrong->character + "'");
    throw UsageError("--answers needs " + std::to_string(kTestLength) + " letters y or n, one per item; got " +
                     std::to_string(std::get<results::WrongAnswerCount>(problem).count));
}

// Walks the arguments front to back. take() does no bounds check, so callers test done() first or
// use value(), which throws when nothing is left; for "--score 7", value("--score") returns "7"
// and leaves done() true.
class Cursor {
public:
    explicit Cursor(const std::vector<std::string>& args) : args_(args) {}
    bool done() const { return next_ >= args_.size(); }
    const std::string& take() { return args_[next_++]; }
    const std::string& value(const std::string& option) {
        if (done()) throw UsageError(option + " needs a value");
        return take();
    }

private:
    // A reference: the vector given to parseArguments must outlive the cursor, which holds here
    // because the cursor is local to parseArguments.
    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
};

// For string options allowed at most once: the first value stays, and a second occurrence throws
// rather than overwriting it.
void setOnce(std::optional<std::string>& slot, const std::string& option, const std::string& value) {
    if (slot) throw UsageError(option + " is given twice");
    slot = value;
}

// A flag is accepted only for the commands its condition names; for any other command it falls to
// the final branch and becomes a file name, so "--items --json a.txt" reads a file called --json.
// --class is accepted for every file command.
Arguments parseFiles(CommandKind kind, Cursor& cursor, const std::string& option) {
    Arguments a;
    a.kind = kind;
    const bool report = kind == CommandKind::ClassReport || kind == CommandKind::TakerReports;
    if (report) {
        a.pdf = cursor.value(option);
        // The PDF name must come right after the command; "--class-report --title X a.txt" is
        // refused instead of writing a PDF named --title.
        if (a.pdf->empty() || isOption(*a.pdf)) throw UsageError(option + " needs the PDF file to write first");
    }
    // The commands that accept --leave-out-flagged; Summary and the reports are among them.
    const bool statistics =
        kind == CommandKind::Summary || kind == CommandKind::Items || kind == CommandKind::Reliability || report;
    // The commands that accept --first-attempts: the same set without Summary.
    const bool logStatistics = kind == CommandKind::Items || kind == CommandKind::Reliability || report;
    // Guards the boolean flags: the first occurrence sets the flag, and any repeat throws.
    const auto once = [](bool& flag, const std::string& arg) {
        if (flag) throw UsageError(arg + " is given twice");
        flag = true;
    };
    while (!cursor.done()) {
        const std::string& arg = cursor.take();
        if (arg == "--leave-out-flagged" && statistics) {
            once(a.leaveOutFlagged, arg);
        } else if (arg == "--json" && kind == CommandKind::Summary) {
            once(a.json, arg);
        } else if (arg == "--first-attempts" && logStatistics) {
            once(a.firstAttempts, arg);
        } else if (arg == "--leave-out-fast" && kind == CommandKind::Items) {
            once(a.leaveOutFast, arg);
        } else if (arg == "--latest-attempts" && report) {
            once(a.latestAttempts, arg);
        } else if (arg == "--title" && report) {
            if (!a.title.empty()) throw UsageError(arg + " is given twice");
            // value() takes the next argument whatever it looks like, so "--title --json" sets the
            // title to "--json"; only an empty title is refused.
            a.title = cursor.value(arg);
            if (a.title.empty()) throw UsageError("--title needs the class's name");
        } else if (arg == "--class") {
            if (!a.className.empty()) throw UsageError(arg + " is given twice");
            a.className = cursor.value(arg);
            if (a.className.empty()) throw UsageError("--class needs a class's name");
        } else {
            a.files.push_back(arg);
        }
    }
    // Checked after the loop, so files and options may come in any order.
    if (a.files.empty()) throw UsageError(option + " needs at least one file");
    if (a.firstAttempts && a.latestAttempts)
        throw UsageError("--first-attempts and --latest-attempts exclude each other");
    if (!a.className.empty() &&
        std::none_of(a.files.begin(), a.files.end(), isDatabaseInput))
        throw UsageError("--class reads one class of a postgresql:// input (a class's folder is read as any folder)");
    return a;
}

Arguments parseForm(Cursor& cursor) {
    Arguments a;
    a.kind = CommandKind::Form;
    // The code must come right after the command: "--form 12 --key" gives code 12, while "--form
    // --key 12" fails in parseCode.
    a.code = parseCode(cursor.value("--form"));
    // Held in locals so that setOnce can catch repeats before the values reach Arguments.
    std::optional<std::string> pdf, wordFile;
    while (!cursor.done()) {
        const std::string option = cursor.take();
        if (option == "--key") {
            if (a.key) throw UsageError("--key is given twice");
            a.key = true;
        } else if (option == "--pdf") setOnce(pdf, option, cursor.value(option));
        else if (option == "--word-file") setOnce(wordFile, option, cursor.value(option));
        else throw UsageError("--form does not take '" + option + "'");
    }
    // Stays empty when --pdf is absent; runForm then prints the items as text.
    a.pdf = pdf;
    // Without --word-file, the default path kWordFilePath is used.
    a.wordFile = wordFile.value_or(kWordFilePath);
    return a;
}

Arguments parseScore(Cursor& cursor) {
    Arguments a;
    a.kind = CommandKind::Score;
    a.code = parseCode(cursor.value("--score"));
    std::optional<std::string> identity, answers, appendTo, wordFile;
    while (!cursor.done()) {
        const std::string option = cursor.take();
        if (option == "--identity") setOnce(identity, option, cursor.value(option));
        else if (option == "--answers") setOnce(answers, option, cursor.value(option));
        else if (option == "--append") setOnce(appendTo, option, cursor.value(option));
        else if (option == "--word-file") setOnce(wordFile, option, cursor.value(option));
        else throw UsageError("--score does not take '" + option + "'");
    }
    // The three required options are checked only after the loop, so they may be given in any
    // order.
    if (!identity) throw UsageError("--score needs --identity NAME");
    if (!answers) throw UsageError("--score needs --answers YN");
    if (!appendTo) throw UsageError("--score needs --append FILE");
    a.identity = *identity;
    // Normalised here, so a malformed answer string is a usage error before any file is opened or
    // appended to.
    a.answers = normalisedAnswers(*answers);
    a.appendTo = *appendTo;
    a.wordFile = wordFile.value_or(kWordFilePath);
    return a;
}

// --export DIR --database URL [--replace] [--class NAME]. The URL becomes
// the command's one input, so that it goes where database inputs go.
Arguments parseExport(Cursor& cursor) {
    Arguments a;
    a.kind = CommandKind::Export;
    a.exportFolder = cursor.value("--export");
    // As with the report PDF, the folder must come first and must not look like an option or be
    // empty.
    if (a.exportFolder.empty() || isOption(a.exportFolder)) throw UsageError("--export needs the folder to write into first");
    std::optional<std::string> database, className;
    while (!cursor.done()) {
        const std::string option = cursor.take();
        if (option == "--database") setOnce(database, option, cursor.value(option));
        else if (option == "--class") setOnce(className, option, cursor.value(option));
        else if (option == "--replace") {
            if (a.replace) throw UsageError("--replace is given twice");
            a.replace = true;
        } else throw UsageError("--export does not take '" + option + "'");
    }
    // As q_vox_server export: the environment names the database when no option does.
    if (const char* url = std::getenv(kDatabaseUrlVariable); !database && url && *url) database = url;
    if (!database) throw UsageError("--export needs --database URL");
    // Only the two schemes isDatabaseInput accepts; a file path here is refused.
    if (!isDatabaseInput(*database)) throw UsageError("--database needs a postgresql:// URL");
    // "--class ''" is refused; an absent --class becomes the empty name below, which means all
    // results.
    if (className && className->empty()) throw UsageError("--class needs a class's name");
    // The URL becomes the only file, where the export reads it as files[0].
    a.files = {*database};
    a.className = className.value_or("");
    return a;
}

}  // namespace

// "-" alone is not an option, while "-h" is; a file whose name starts with "-" is given as
// ./-name, which starts with '.', so "./-name" gives false.
bool isOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// The command must be the first argument: "a.txt --csv" fails as the unknown command 'a.txt'.
Arguments parseArguments(const std::vector<std::string>& args) {
    Cursor cursor(args);
    if (cursor.done()) throw UsageError("no command given");
    const std::string command = cursor.take();
    if (command == "--help" || command == "-h") {
        if (!cursor.done()) throw UsageError(command + " takes nothing more");
        // Arguments{} already has kind Help, so no field needs setting.
        return Arguments{};
    }
    if (command == "--version") {
        if (!cursor.done()) throw UsageError("--version takes nothing more");
        Arguments a;
        a.kind = CommandKind::Version;
        return a;
    }
    // The first seven commands share parseFiles and differ only in the kind passed to it.
    if (command == "--csv") return parseFiles(CommandKind::Csv, cursor, command);
    if (command == "--summary") return parseFiles(CommandKind::Summary, cursor, command);
    if (command == "--items") return parseFiles(CommandKind::Items, cursor, command);
    if (command == "--matrix") return parseFiles(CommandKind::Matrix, cursor, command);
    if (command == "--reliability") return parseFiles(CommandKind::Reliability, cursor, command);
    if (command == "--class-report") return parseFiles(CommandKind::ClassReport, cursor, command);
    if (command == "--taker-reports") return parseFiles(CommandKind::TakerReports, cursor, command);
    if (command == "--form") return parseForm(cursor);
    if (command == "--score") return parseScore(cursor);
    if (command == "--export") return parseExport(cursor);
    throw UsageError("unknown command '" + command + "'");
}

// One static string; every usage error prints it after the message.
const char* usageText() {
    return "usage: q_vox_results --csv FILE...\n"
           "       q_vox_results --summary [--leave-out-flagged] [--json] FILE...\n"
           "       q_vox_results --items [--leave-out-flagged] [--first-attempts] [--leave-out-fast] FILE...\n"
           "       q_vox_results --matrix FILE...\n"
           "       q_vox_results --reliability [--leave-out-flagged] [--first-attempts] FILE...\n"
           "       q_vox_results --class-report OUT.pdf [REPORT OPTIONS] FILE...\n"
           "       q_vox_results --taker-reports OUT.pdf [REPORT OPTIONS] FILE...\n"
           "       q_vox_results --form CODE [--key] [--pdf OUT.pdf] [--word-file PATH]\n"
           "       q_vox_results --score CODE --identity NAME --answers YN --append FILE [--word-file PATH]\n"
           "       q_vox_results --export DIR --database URL [--replace] [--class NAME]\n"
           "       q_vox_results -h | --help | --version\n"
           "\n"
           "  --csv      one CSV row per result record of results files (q_vox_dat.txt), with\n"
           "             finish time and code from the q_vox_items.csv beside each\n"
           "  --summary  the class at a glance: every score's mean, SD, median, min and max,\n"
           "             the yes rate of each band and of pseudo-words, the flags; --json gives\n"
           "             the same as one JSON object, with the histogram of adjusted scores and\n"
           "             each band's mean yes rate and SD (the class view's charts)\n"
           "  --items    one CSV row per item of item logs (q_vox_items.csv) with its item-total\n"
           "             correlation and weak-item mark; the KR-20 of each form (with its 95%\n"
           "             interval, from 10 complete takers), the split-half reliability of each\n"
           "             score and the response times of each band on standard error\n"
           "  --reliability  per form of item logs, as one CSV table: split-half reliability\n"
           "             (odd/even sets, Spearman-Brown) of h, h_minus_f, cfg, delta_m, isdt and\n"
           "             correct_av; KR-20 of all items, real words and pseudo-words; each\n"
           "             item's share right and item-total r within the form; pseudo-words'\n"
           "             false-alarm rate and its r with f\n"
           "  --leave-out-flagged  leaves takers with a scoring flag out of every figure\n"
           "  --first-attempts     counts only each name's first test in each item log\n"
           "  --leave-out-fast     leaves answers under 250 ms (too fast to read) out of --items\n"
           "  --matrix   one CSV row per test of item logs: identity, code, finish time, word\n"
           "             list, then p1..p120, 1 right, 0 wrong, empty not answered\n"
           "  --class-report   the class report as PDF: histogram, band profile, every score's\n"
           "             statistics, the flags, the list of takers, what the scores mean\n"
           "  --taker-reports  a PDF page for each taker: profile against the class, every score,\n"
           "             the flags explained\n"
           "             The FILEs are one class. REPORT OPTIONS: --title NAME (the class's name\n"
           "             on the report; default its folder's), --leave-out-flagged, and\n"
           "             --first-attempts or --latest-attempts (each name's first or latest\n"
           "             record in each file; default every attempt)\n"
           "  --form     the 120 items of test form CODE in the order the test shows them;\n"
           "             --key adds each item's band; --pdf writes a paper form instead\n"
           "  --score    scores a paper form: YN is 120 letters y/n in form order (blanks may\n"
           "             group them); appends the line the test would have appended to\n"
           "             FILE, which must exist, and prints it\n"
           "  --word-file  the word file (default q_vox_res/english10k.txt)\n"
           "  --export   writes DIR/q_vox_dat.txt and DIR/q_vox_items.csv from the database at\n"
           "             URL (default: $QVOX_DATABASE_URL), in finish order, from one snapshot,\n"
           "             each file whole or not at all; --replace replaces files already\n"
           "             there; --class NAME (or TEACHER/NAME) only that class's results\n"
           "\n"
           "A FILE of --csv, --summary, --items, the reports, or of the window, may also be a\n"
           "postgresql:// URL: the results q_vox_server --database stored there, read as\n"
           "the files a file-store server would have written; --class NAME (or TEACHER/NAME)\n"
           "reads only that class of it.\n"
           "\n"
           "Exit status: 0 done; 1 an output could not be written; 2 wrong usage or an input\n"
           "that cannot be read; 3 --score appended the line but could not print it (do not\n"
           "run it again). Lines that are not records are reported and skipped.\n"
           "Without options, q_vox_results [FILE...] opens the results window on the files\n"
           "(with none, on q_vox_dat.txt of the working folder if there is one).\n";
}

}  // namespace qvox::cli
