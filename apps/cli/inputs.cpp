/*
 * Reads each input either as a file or as a database URL: files go to the results library with
 * read-ahead chunks, and URLs go to the current seam's database functions, which throw InputError
 * when the program has none. readEachInput drives a command over its inputs, skipping a file
 * already read under another name and any input that is the standard output. It turns each
 * InputError into a message, so the remaining inputs are still read. selectClass stores the
 * --class name before reading, and the database side reads it back through selectedClassName.
 */
#include "cli/inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/codepage.h"
#include "results/fast/read_ahead.h"
#include "results/file_input.h"
#include "cli/seam.h"

namespace qvox::cli {
namespace {

// True only when standard output is a regular file with the same device and inode as path, so
// "--csv a.txt > a.txt" is refused for that input; a pipe or terminal on descriptor 1 gives false.
bool isStandardOutput(const std::string& path) {
    struct stat out {};
    struct stat in {};
    if (::fstat(1, &out) != 0 || ::stat(path.c_str(), &in) != 0) return false;
    return S_ISREG(out.st_mode) && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}


std::string selectedClass;  // set once, before any input is read

}  // namespace

void selectClass(const std::string& name) {
    selectedClass = name;
}

const std::string& selectedClassName() {
    return selectedClass;
}

// The two schemes libpq takes; anything else, "postgres.txt" too, is a file.
bool isDatabaseInput(const std::string& input) {
    return input.starts_with("postgresql://") || input.starts_with("postgres://");
}

void readResultsInput(const std::string& input, results::ResultsReader& reader) {
    // Files are read in chunks supplied by readFileChunksAhead; a URL never reaches this branch.
    if (!isDatabaseInput(input)) return results::readResultsFile(input, reader, results::fast::readFileChunksAhead);
    if (!currentSeam().databaseResults) throw results::InputError(input, "this program reads no database");
    currentSeam().databaseResults(input, reader);
}

void readItemLogInput(const std::string& input, results::ItemLogReader& reader) {
    if (!isDatabaseInput(input)) return results::readItemLogFile(input, reader, results::fast::readFileChunksAhead);
    if (!currentSeam().databaseItemLog) throw results::InputError(input, "this program reads no database");
    currentSeam().databaseItemLog(input, reader);
}

std::string inputName(const std::string& input) {
    // With the seam, a URL is shown through databaseName; a file path, or a URL when the seam
    // lacks that function, is shown as given.
    return isDatabaseInput(input) && currentSeam().databaseName ? currentSeam().databaseName(input) : input;
}

bool readEachInput(const std::vector<std::string>& paths, const std::function<void(const std::string&)>& read) {
    bool allRead = true;
    // A file named twice (a.txt ./a.txt, or through a link) would count its
    // takers twice; it is read once. Pipes have an identity of their own too.
    std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>> seen;
    for (const std::string& path : paths) {
        struct stat info {};
        // An input that stat cannot see, such as a missing file, skips the repeat check and goes
        // on to read, whose error is reported in the catch below.
        if (::stat(path.c_str(), &info) == 0) {
            const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
            const auto earlier = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.second == id; });
            if (earlier != seen.end()) {
                // The second name is skipped with a message but is not counted as a failure, so
                // allRead stays true.
                reportError(path, "the same file as " + earlier->first + ", read once");
                continue;
            }
            seen.emplace_back(path, id);
        }
        try {
            if (isStandardOutput(path)) throw results::InputError(path, "is also the standard output");
            read(path);
        } catch (const results::InputError& error) {
            reportError(error.path(), error.reason());
            allRead = false;
        }
    }
    return allRead;
}

std::string wordFileProblem(const std::string& path, const std::exception& error) {
    std::string text = codepage::toUtf8(error.what());
    struct stat info {};
    // errno still holds stat's failure; a directory gets the text of EISDIR, and a FIFO or device
    // gets "not a regular file".
    if (::stat(path.c_str(), &info) != 0) text += " (" + std::string(std::strerror(errno)) + ")";
    else if (S_ISDIR(info.st_mode)) text += " (" + std::string(std::strerror(EISDIR)) + ")";
    else if (!S_ISREG(info.st_mode)) text += " (not a regular file)";
    return text;
}

void reportLineProblem(const std::string& path, long long line, const std::string& reason) {
    // Written as path:line: reason, one line per problem.
    std::fprintf(stderr, "%s:%lld: %s\n", path.c_str(), line, reason.c_str());
}

void reportError(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "q_vox_results: %s: %s\n", subject.c_str(), reason.c_str());
}

}  // namespace qvox::cli
