#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "results/file_input.h"
#include "results/item_statistics.h"
#include "results/fast/item_tally.h"
#include "results/fast/response_relay.h"

namespace qvox::cli {
namespace {

// readPaths: the paths read, once each, in order.
bool readLogs(const std::vector<std::string>& files, const std::function<void(const results::ItemResponse&)>& take,
              std::vector<std::string>* readPaths = nullptr) {
    return readEachInput(files, [&take, readPaths](const std::string& path) {
        if (readPaths) readPaths->push_back(path);
        results::ItemLogReader reader(
            take, [&path](const results::Problem& problem) { reportLineProblem(inputName(path), problem.line, problem.reason); });
        readItemLogInput(path, reader);
    });
}

// Files that can be read a second time and give the same rows: the tally's
// rare way back (a taker's rows apart) reads them again.
bool allRegularFiles(const std::vector<std::string>& files) {
    return std::all_of(files.begin(), files.end(), [](const std::string& path) {
        struct stat info {};
        return !isDatabaseInput(path) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    });
}

template <class Figures>
int print(const Figures& figures, const std::vector<results::ItemSummary>& items, bool leaveOutFlagged, bool allRead,
          Output& out) {
    out.append(results::itemCsv(items));
    out.flush();
    for (const results::FormReliability& form : figures.reliabilities())
        std::fprintf(stderr, "%s\n", results::reliabilityText(form).c_str());
    if (leaveOutFlagged)
        std::fprintf(stderr, "flagged takers left out: %lld of %lld\n", static_cast<long long>(figures.leftOut()),
                     static_cast<long long>(figures.takers()));
    return allRead ? kExitDone : kExitInput;
}

}  // namespace

// The item table goes to standard output as CSV; the reliability of each
// form goes to standard error, so that the CSV stays a clean table.
int runItems(const Arguments& args, Output& out) {
    // Folded taker by taker, in memory that does not grow with the rows. A
    // taker whose rows lie apart, which only a joined or edited log has,
    // sends the files through the statistics that keep every answer, so
    // that the figures never depend on how the rows were laid out.
    if (allRegularFiles(args.files)) {
        results::fast::ItemTally tally(args.leaveOutFlagged);
        std::vector<std::string> readPaths;
        bool allRead = false;
        const auto add = [&tally](const results::ItemResponse& r) { tally.add(r); };
        if (std::thread::hardware_concurrency() >= 2) {
            // The rows are read on one core and folded on the other.
            results::fast::relayResponses(
                [&](const results::ResponseHandler& push) { allRead = readLogs(args.files, push, &readPaths); }, add);
        } else {
            allRead = readLogs(args.files, add, &readPaths);
        }
        tally.finish();
        if (!tally.splitTaker()) return print(tally, tally.items(), args.leaveOutFlagged, allRead, out);
        // Read again quietly: every problem was reported once already.
        results::ItemStatistics stats;
        for (const std::string& path : readPaths) {
            results::ItemLogReader reader([&stats](const results::ItemResponse& r) { stats.add(r); },
                                          [](const results::Problem&) {});
            try {
                readItemLogInput(path, reader);
            } catch (const results::InputError&) {
                // Reported by the first reading.
            }
        }
        stats.setLeaveOutFlagged(args.leaveOutFlagged);
        return print(stats, stats.items(), args.leaveOutFlagged, allRead, out);
    }
    results::ItemStatistics stats;
    const bool allRead = readLogs(args.files, [&stats](const results::ItemResponse& r) { stats.add(r); });
    stats.setLeaveOutFlagged(args.leaveOutFlagged);
    return print(stats, stats.items(), args.leaveOutFlagged, allRead, out);
}

}  // namespace qvox::cli
