/*
 * Runs exportResults for a command and turns what happened into one message and an ExportOutcome.
 * A URL that readableUrl refuses stops before exportResults runs; file errors (std::system_error)
 * and database errors (any other exception) get different outcomes.
 */
#include "database/export_command.h"

#include <system_error>

#include "database/connection.h"
#include "database/results_table.h"

namespace qvox::database {

ExportOutcome runExport(const ExportRequest& request, const std::string& program, std::ostream& out, std::ostream& err) {
    if (!readableUrl(request.url)) {
        err << program << ": " << describeDatabase(request.url) << "\n";
        return ExportOutcome::DatabaseFailed;
    }
    try {
        const ExportCounts counts = exportResults(request.url, request.folder, request.replace, request.className);
        out << "Exported " << counts.results << " results from " << describeDatabase(request.url) << " to "
            << request.folder << "/q_vox_dat.txt and q_vox_items.csv" << std::endl;
        return ExportOutcome::Written;
    } catch (const std::system_error& error) {
        // exportResults throws file_exists when a file is already there and replace is off, so
        // this message points to the flag.
        if (error.code() == std::errc::file_exists)
            err << program << ": " << error.what() << ": already there (--replace replaces it)\n";
        else
            err << program << ": " << error.what() << "\n";
        return ExportOutcome::FilesFailed;
    } catch (const std::exception& error) {
        err << program << ": " << describeDatabase(request.url) << ": " << error.what() << "\n";
        return ExportOutcome::DatabaseFailed;
    }
}

}  // namespace qvox::database
