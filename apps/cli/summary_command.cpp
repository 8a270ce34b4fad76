#include <memory>
#include <mutex>
#include <vector>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "results/attempts.h"
#include "results/class_summary.h"
#include "results/fast/line_blocks.h"
#include "results/fast/record_lines.h"
#include "results/results_reader.h"

namespace qvox::cli {
namespace {

// What one thread has counted.
struct SummaryPart {
    results::ClassSummary summary;
    std::int64_t leftOut = 0;

    void add(const results::RecordFields& record, bool leaveOutFlagged) {
        if (leaveOutFlagged && results::recordFlags(scoreCounts(record.counts), record.raw, record.adjusted) != 0) {
            ++leftOut;
            return;
        }
        summary.add(record.counts, record.raw, record.adjusted);
    }
};

// A large file is counted in blocks on several threads, each block into a
// part that no other thread is using; the parts are added to total at the
// end (counts do not care about order), even when reading fails midway, as
// the records read before a failure count when the file is read at once.
// The problems are reported in the file's order.
bool summaryInBlocks(const std::string& path, bool leaveOutFlagged, SummaryPart& total) {
    std::mutex partsMutex;
    std::vector<std::unique_ptr<SummaryPart>> parts;
    std::vector<SummaryPart*> idle;
    const auto work = [&](std::string_view bytes, std::int64_t firstLine, results::fast::BlockOutput& block) {
        SummaryPart* part = nullptr;
        {
            const std::lock_guard lock(partsMutex);
            if (idle.empty()) {
                part = parts.emplace_back(std::make_unique<SummaryPart>()).get();
            } else {
                part = idle.back();
                idle.pop_back();
            }
        }
        results::fast::forEachRecordOfLines(
            bytes, firstLine,
            [&](const results::RecordFields& r, const results::fast::LineNumberText&, bool) { part->add(r, leaveOutFlagged); },
            [&](std::int64_t, const results::RecordFields& r) { part->add(r, leaveOutFlagged); },
            [&](const results::Problem& problem) { block.problems.push_back(problem); });
        const std::lock_guard lock(partsMutex);
        idle.push_back(part);
    };
    const auto report = [&path](results::fast::BlockOutput& block) {
        for (const results::Problem& problem : block.problems) reportLineProblem(path, problem.line, problem.reason);
    };
    const auto addUp = [&parts, &total] {
        for (const auto& part : parts) {
            total.summary.merge(part->summary);
            total.leftOut += part->leftOut;
        }
    };
    bool taken = false;
    try {
        taken = results::fast::forEachLineBlock(path, results::fast::kBlockBytes, results::fast::kBlockFileBytes, work, report);
    } catch (...) {
        addUp();
        throw;
    }
    addUp();
    return taken;
}

}  // namespace

int runSummary(const Arguments& args, Output& out) {
    SummaryPart total;
    std::int64_t retakes = 0;
    const bool allRead = readEachInput(args.files, [&](const std::string& path) {
        if (!args.firstAttempts && !isDatabaseInput(path) && summaryInBlocks(path, args.leaveOutFlagged, total)) return;
        // Retakes are known in file order, by the names as typed where the
        // item log keeps them (two names the line shows alike are two takers).
        results::LoggedTests logged;
        if (args.firstAttempts) logged = loggedTestsOf(path, "retakes found by the names in the results file");
        results::TestMatcher matcher(logged.tests());
        results::FirstAttempts attempts;
        results::ResultsReader reader(
            [&](std::int64_t, const results::RecordFields& record) {
                if (args.firstAttempts &&
                    attempts.isRetake(record, matcher.match(record.identity, record.label, record.counts))) {
                    ++retakes;
                    return;
                }
                total.add(record, args.leaveOutFlagged);
            },
            [&path](const results::Problem& problem) { reportLineProblem(inputName(path), problem.line, problem.reason); });
        readResultsInput(path, reader);
    });
    if (args.firstAttempts)
        out.append("Retakes left out: " + std::to_string(retakes) + (retakes == 1 ? " record\n" : " records\n") +
                   (args.leaveOutFlagged ? "" : "\n"));
    if (args.leaveOutFlagged)
        out.append("Flagged takers left out: " + std::to_string(total.leftOut) +
                   (total.leftOut == 1 ? " record\n\n" : " records\n\n"));
    out.append(results::summaryText(total.summary));
    out.flush();
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
