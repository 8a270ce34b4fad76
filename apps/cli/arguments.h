// The command line of q_vox_results, parsed. Wrong usage throws UsageError;
// the caller prints its message and the usage text and exits with 2.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvox::cli {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class CommandKind {
    Help,
    Version,
    Csv,
    Summary,
    Items,
    Matrix,
    Reliability,
    Form,
    Score,
    ClassReport,
    TakerReports,
    Export
};

struct Arguments {
    CommandKind kind = CommandKind::Help;
    std::vector<std::string> files;  // --csv, --summary, --items, --matrix
    bool leaveOutFlagged = false;    // --summary, --items, --reliability
    bool json = false;               // --summary: as data, with the histogram and band profile
    bool firstAttempts = false;      // --items, --reliability: each name's first test in each log only;
                                     // the reports: each name's first record in each file
    bool latestAttempts = false;     // the reports: each name's latest record in each file
    bool leaveOutFast = false;       // --items: answers under 250 ms left out
    std::string className;           // --class: one class of each postgresql:// input
    std::int32_t code = 0;           // --form, --score
    bool key = false;                // --form
    std::optional<std::string> pdf;  // --form; the PDF of --class-report and --taker-reports
    std::string title;               // the reports: the class's name on them (empty: its folder's)
    std::string wordFile;            // --form, --score
    std::string identity;            // --score, as typed (UTF-8)
    std::string answers;             // --score, 120 of y/n in form order
    std::string appendTo;            // --score
    std::string exportFolder;        // --export; its database is files[0], its class className
    bool replace = false;            // --export
};

// args: the arguments after the program's name; one of them is an option
// (isOption).
Arguments parseArguments(const std::vector<std::string>& args);

// Whether the command line asks for a command rather than the window: any
// argument that begins with "-" and is more than "-" (a file of such a name
// is given as ./-name).
bool isOption(const std::string& arg);

// The environment variable that names the database of --export, as it
// does for q_vox_server.
inline constexpr const char* kDatabaseUrlVariable = "QVOX_DATABASE_URL";

// The usage text, ending in a line break.
const char* usageText();

}  // namespace qvox::cli
