#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "results/attempts.h"
#include "results/band_times.h"
#include "results/file_input.h"
#include "results/item_statistics.h"
#include "results/fast/item_tally.h"
#include "results/fast/response_relay.h"
#include "results/reliability.h"

namespace qvox::cli {
namespace {

// readPaths: the paths read, once each, in order. endOfFile runs after each.
bool readLogs(const std::vector<std::string>& files, const std::function<void(const results::ItemResponse&)>& take,
              std::vector<std::string>* readPaths = nullptr, const std::function<void()>& endOfFile = {}) {
    return readEachInput(files, [&](const std::string& path) {
        if (readPaths) readPaths->push_back(path);
        results::ItemLogReader reader(
            take, [&path](const results::Problem& problem) { reportLineProblem(inputName(path), problem.line, problem.reason); });
        try {
            readItemLogInput(path, reader);
        } catch (...) {
            if (endOfFile) endOfFile();
            throw;
        }
        if (endOfFile) endOfFile();
    });
}

// What --items leaves out, row by row: answers given too fast to read the
// word (--leave-out-fast), and the tests of a name after its first in the
// same log (--first-attempts).
class RowFilter {
public:
    explicit RowFilter(const Arguments& args)
        : args_(args), attempts_(args.firstAttempts ? results::Attempts::First : results::Attempts::All) {}
    bool active() const { return args_.leaveOutFast || args_.firstAttempts; }
    // The row to count, or nullptr.
    const results::ItemResponse* pass(const results::ItemResponse& r) {
        const bool fast = args_.leaveOutFast && r.rtMs && *r.rtMs < results::kFastAnswerMs;
        return attempts_.passOn(r, attempts_.keeps(r) && !fast);
    }
    void endOfFile() { attempts_.endOfFile(); }

private:
    const Arguments& args_;
    results::AttemptRows attempts_;
};

// Pseudo-words' and bands' response times and the reliability of each
// score, beside the item figures.
struct Extras {
    // The rows come through the attempts filter already, so the tally need
    // not look for retakes itself.
    explicit Extras(const Arguments& args) : reliability({.leaveOutFlagged = args.leaveOutFlagged}) {}
    void add(const results::ItemResponse& r) {
        reliability.add(r);
        if (r.rtMs) times.add(results::levelIndex(r.level).value_or(0), *r.rtMs);
    }
    results::ReliabilityTally reliability;
    results::BandTimes times;
};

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
          const Extras& extras, Output& out) {
    out.append(results::itemCsv(items));
    out.flush();
    for (const results::FormReliability& form : figures.reliabilities())
        std::fprintf(stderr, "%s\n", results::reliabilityText(form).c_str());
    std::fputs(results::reliabilityLines(extras.reliability.forms()).c_str(), stderr);
    if (const std::string times = results::bandTimesLine(extras.times.bands()); !times.empty())
        std::fprintf(stderr, "%s\n", times.c_str());
    if (leaveOutFlagged)
        std::fprintf(stderr, "flagged takers left out: %lld of %lld\n", static_cast<long long>(figures.leftOut()),
                     static_cast<long long>(figures.takers()));
    return allRead ? kExitDone : kExitInput;
}

}  // namespace

// The item table goes to standard output as CSV; the reliability of each
// form goes to standard error, so that the CSV stays a clean table.
int runItems(const Arguments& args, Output& out) {
    Extras extras(args);
    RowFilter filter(args);
    // Rows counted after the filter, in the order read; endOfFile after each log.
    const auto filtered = [&filter](const std::function<void(const results::ItemResponse&)>& take) {
        return [&filter, take](const results::ItemResponse& r) {
            if (const results::ItemResponse* kept = filter.pass(r)) take(*kept);
        };
    };
    const auto endOfFile = [&] {
        filter.endOfFile();
        extras.reliability.endOfFile();
    };
    // Folded taker by taker, in memory that does not grow with the rows. A
    // taker whose rows lie apart, which only a joined or edited log has,
    // sends the files through the statistics that keep every answer, so
    // that the figures never depend on how the rows were laid out.
    if (allRegularFiles(args.files)) {
        results::fast::ItemTally tally(args.leaveOutFlagged);
        std::vector<std::string> readPaths;
        bool allRead = false;
        const auto add = [&tally, &extras](const results::ItemResponse& r) {
            tally.add(r);
            extras.add(r);
        };
        // The reliability counts first attempts per log: with that switch,
        // and with the filter, the rows are read and counted on one thread.
        if (std::thread::hardware_concurrency() >= 2 && !filter.active()) {
            // The rows are read on one core and folded on the other.
            results::fast::relayResponses(
                [&](const results::ResponseHandler& push) { allRead = readLogs(args.files, push, &readPaths); }, add);
        } else {
            allRead = readLogs(args.files, filtered(add), &readPaths, endOfFile);
        }
        tally.finish();
        if (!tally.splitTaker()) return print(tally, tally.items(), args.leaveOutFlagged, allRead, extras, out);
        // Read again quietly: every problem was reported once already.
        results::ItemStatistics stats;
        RowFilter again(args);
        for (const std::string& path : readPaths) {
            results::ItemLogReader reader(
                [&](const results::ItemResponse& r) {
                    if (const results::ItemResponse* kept = again.pass(r)) stats.add(*kept);
                },
                [](const results::Problem&) {});
            try {
                readItemLogInput(path, reader);
            } catch (const results::InputError&) {
                // Reported by the first reading.
            }
            again.endOfFile();
        }
        stats.setLeaveOutFlagged(args.leaveOutFlagged);
        return print(stats, stats.items(), args.leaveOutFlagged, allRead, extras, out);
    }
    results::ItemStatistics stats;
    const bool allRead = readLogs(
        args.files,
        filtered([&stats, &extras](const results::ItemResponse& r) {
            stats.add(r);
            extras.add(r);
        }),
        nullptr, endOfFile);
    stats.setLeaveOutFlagged(args.leaveOutFlagged);
    return print(stats, stats.items(), args.leaveOutFlagged, allRead, extras, out);
}

int runReliability(const Arguments& args, Output& out) {
    results::ReliabilityTally tally({args.firstAttempts, args.leaveOutFlagged});
    const bool allRead = readLogs(
        args.files, [&tally](const results::ItemResponse& r) { tally.add(r); }, nullptr,
        [&tally] { tally.endOfFile(); });
    out.append(results::reliabilityCsv(tally.forms()));
    out.flush();
    if (args.firstAttempts)
        std::fprintf(stderr, "retakes left out: %lld\n", static_cast<long long>(tally.retakesLeftOut()));
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
