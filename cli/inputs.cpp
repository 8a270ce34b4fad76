/*
 * Sends each command's inputs to a reader, whether the input is a file path or a database URL, and
 * reports failures on standard error. readEachInput runs one callback per path and turns an
 * InputError into a message and a false result, so one bad input does not stop the rest.
 * readResultsInput and readItemLogInput pass files to the results library, or stream the
 * database's bytes into the same reader and then call finish. fromDatabase renames a database
 * error as an InputError on the URL without its password.
 */
#include "cli/inputs.h"

#include <sys/stat.h>

#include <cstdio>

#include "database/connection.h"
#include "database/results_table.h"
#include "results/file_input.h"

namespace qvox::cli {
namespace {

// True only when standard output is a regular file and path is that same file, with the same
// device and inode, so a command never reads what it is writing. If either stat call fails, the
// input counts as a different file.
bool isStandardOutput(const std::string& path) {
    struct stat out {};
    struct stat in {};
    if (::fstat(1, &out) != 0 || ::stat(path.c_str(), &in) != 0) return false;
    return S_ISREG(out.st_mode) && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

// Runs read against the database at url; a database error becomes the
// input's error, named without the password.
void fromDatabase(const std::string& url, const std::function<void(database::Connection&)>& read) {
    try {
        // One statement, so one snapshot; not retried, since the reader has
        // already been fed what came before a failure.
        database::Connection db(url);
        read(db);
    } catch (const database::DatabaseError& error) {
        throw results::InputError(database::redactedUrl(url), error.what());
    }
}

}  // namespace

void readResultsInput(const std::string& input, results::ResultsReader& reader) {
    if (!database::isDatabaseUrl(input)) return results::readResultsFile(input, reader);
    fromDatabase(input, [&reader](database::Connection& db) {
        database::readResultBytes(db, [&reader](std::string_view bytes) { reader.feed(bytes); });
    });
    // Reached only when the whole query has streamed. A database error thrown above skips finish,
    // so a reader fed part of the data is never finished.
    reader.finish();
}

void readItemLogInput(const std::string& input, results::ItemLogReader& reader) {
    if (!database::isDatabaseUrl(input)) return results::readItemLogFile(input, reader);
    fromDatabase(input, [&reader](database::Connection& db) {
        database::readItemLogBytes(db, [&reader](std::string_view bytes) { reader.feed(bytes); });
    });
    reader.finish();
}

std::string inputName(const std::string& input) {
    return database::isDatabaseUrl(input) ? database::redactedUrl(input) : input;
}

bool readEachInput(const std::vector<std::string>& paths, const std::function<void(const std::string&)>& read) {
    bool allRead = true;
    for (const std::string& path : paths) {
        try {
            // Checked before read, so a file that is also the output is reported and skipped, and
            // it turns allRead false like any other unreadable input.
            if (isStandardOutput(path)) throw results::InputError(path, "is also the standard output");
            read(path);
        } catch (const results::InputError& error) {
            reportError(error.path(), error.reason());
            allRead = false;
        }
    }
    return allRead;
}

void reportLineProblem(const std::string& path, long long line, const std::string& reason) {
    // Line problems print as path:line: reason, without the program's name that reportError puts
    // first.
    std::fprintf(stderr, "%s:%lld: %s\n", path.c_str(), line, reason.c_str());
}

void reportError(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "q_vox_results: %s: %s\n", subject.c_str(), reason.c_str());
}

}  // namespace qvox::cli
