#include "cli/database_input.h"

#include <iostream>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "database/connection.h"
#include "database/export_command.h"
#include "database/results_table.h"
#include "results/file_input.h"

namespace qvox::cli {
namespace {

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

// The class --class names, or all results.
database::ResultScope scope(database::Connection& db) {
    const std::string& name = selectedClassName();
    return name.empty() ? database::ResultScope{} : database::classNamed(db, name);
}

}  // namespace

void addDatabaseInput(Seam& seam) {
    seam.databaseResults = [](const std::string& url, results::ResultsReader& reader) {
        fromDatabase(url, [&reader](database::Connection& db) {
            database::readResultBytes(db, [&reader](std::string_view bytes) { reader.feed(bytes); }, scope(db));
        });
        reader.finish();
    };
    seam.databaseItemLog = [](const std::string& url, results::ItemLogReader& reader) {
        fromDatabase(url, [&reader](database::Connection& db) {
            database::readItemLogBytes(db, [&reader](std::string_view bytes) { reader.feed(bytes); }, scope(db));
        });
        reader.finish();
    };
    seam.databaseName = [](const std::string& url) { return database::redactedUrl(url); };
    seam.databaseExport = [](const Arguments& args) {
        switch (database::runExport({args.files.at(0), args.exportFolder, args.replace, args.className}, "q_vox_results",
                                    std::cout, std::cerr)) {
        case database::ExportOutcome::Written: return std::cout.good() ? kExitDone : kExitOutputFailed;
        case database::ExportOutcome::FilesFailed: return kExitOutputFailed;
        case database::ExportOutcome::DatabaseFailed: return kExitInput;
        }
        return kExitInput;
    };
}

}  // namespace qvox::cli
