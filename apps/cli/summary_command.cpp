#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "engine/bands.h"
#include "results/attempts.h"
#include "results/class_stats.h"
#include "results/class_summary.h"
#include "results/number_text.h"
#include "results/fast/line_blocks.h"
#include "results/fast/record_lines.h"
#include "results/results_reader.h"

namespace qvox::cli {
namespace {

// What one thread has counted: the summary alone for the text, the class
// statistics the charts draw for --json.
struct SummaryPart {
    explicit SummaryPart(bool charts) : charts(charts) {}
    bool charts;
    results::ClassSummary summary;
    results::ClassStats stats;
    std::int64_t leftOut = 0;

    void add(const results::RecordFields& record, bool leaveOutFlagged) {
        if (leaveOutFlagged && results::recordFlags(scoreCounts(record.counts), record.raw, record.adjusted) != 0) {
            ++leftOut;
            return;
        }
        if (charts) stats.add(record.counts, record.raw, record.adjusted, 0);
        else summary.add(record.counts, record.raw, record.adjusted);
    }
    void merge(const SummaryPart& other) {
        summary.merge(other.summary);
        stats.merge(other.stats);
        leftOut += other.leftOut;
    }
    const results::ClassSummary& counted() const { return charts ? stats.summary() : summary; }
};

// A JSON number: the shortest text that reads back as the same double; null
// for a figure there is none of.
void appendNumber(std::string& out, const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) {
        out.append("null");
        return;
    }
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *value).ptr;
    out.append(buffer, end);
}

// A figure as the text summary writes it, as a JSON string; null for none.
void appendText(std::string& out, const std::optional<double>& value, int decimals) {
    if (!value) {
        out.append("null");
        return;
    }
    out.append("\"").append(results::fixedText(*value, decimals)).append("\"");
}

// Names here are the program's own (score and band names, flag names): no
// character needs escaping.
void appendKey(std::string& out, std::string_view key, std::string_view text) {
    out.append("\"").append(key).append("\":\"").append(text).append("\"");
}

// The class at a glance as data, for a program to draw (the server's class
// page): the figures of the text, and the histogram and band profile the
// workbench's class view draws, from the same class statistics.
std::string summaryJson(const results::ClassStats& stats, std::int64_t leftOut) {
    const results::ClassSummary& summary = stats.summary();
    std::string out = "{\"records\":" + std::to_string(summary.records()) + ",\"left_out\":" + std::to_string(leftOut);
    out.append(",\"scores\":[");
    bool first = true;
    for (const results::ScoreInfo& info : results::scoreTable()) {
        const results::Distribution& d = summary.distribution(info.score);
        const int decimals = results::statisticDecimals(info);
        out.append(first ? "{" : ",{");
        first = false;
        appendKey(out, "score", info.csvName);
        out.append(",");
        appendKey(out, "name", info.name);
        out.append(",\"n\":").append(std::to_string(d.count()));
        const std::pair<const char*, std::optional<double>> figures[] = {
            {"mean", d.mean()}, {"sd", d.sd()}, {"median", d.median()}, {"min", d.min()}, {"max", d.max()}};
        for (const auto& [key, value] : figures) {
            out.append(",\"").append(key).append("\":");
            appendText(out, value, decimals);
        }
        out.append("}");
    }
    out.append("],\"yes_rates\":[");
    first = true;
    for (const int level : results::kProfileLevels) {
        out.append(first ? "{" : ",{");
        first = false;
        appendKey(out, "band", kBandNames[static_cast<std::size_t>(level)]);
        out.append(",\"rate\":");
        appendText(out, summary.yesRate(level), 4);
        out.append("}");
    }
    out.append("],\"flags\":[");
    first = true;
    for (const unsigned flag : results::kSummaryFlags) {
        out.append(first ? "{" : ",{");
        first = false;
        appendKey(out, "flag", results::flagText(flag));
        out.append(",\"records\":").append(std::to_string(summary.flagged(flag))).append("}");
    }
    const results::AdjustedBins bins = results::adjustedBins(stats);
    const results::Distribution& adjusted = summary.distribution(results::Score::Adjusted);
    out.append("],\"histogram\":{\"score\":\"adjusted\",\"start\":");
    appendNumber(out, bins.start);
    out.append(",\"bin_width\":");
    appendNumber(out, bins.width);
    out.append(",\"counts\":[");
    for (std::size_t k = 0; k < bins.counts.size(); ++k) out.append(k ? "," : "").append(std::to_string(bins.counts[k]));
    out.append("],\"mean\":");
    appendNumber(out, adjusted.mean());
    out.append(",\"sd\":");
    appendNumber(out, adjusted.sd());
    out.append("},\"profile\":[");
    first = true;
    for (const int level : results::kProfileLevels) {
        const results::Distribution& rate = stats.levelRate(level);
        out.append(first ? "{" : ",{");
        first = false;
        appendKey(out, "band", kBandNames[static_cast<std::size_t>(level)]);
        out.append(",\"mean\":");
        appendNumber(out, rate.mean());
        out.append(",\"sd\":");
        appendNumber(out, rate.sd());
        out.append(",\"mean_text\":");
        appendText(out, rate.mean(), 1);
        out.append(",\"sd_text\":");
        appendText(out, rate.sd(), 1);
        out.append("}");
    }
    out.append("]}\n");
    return out;
}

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
                part = parts.emplace_back(std::make_unique<SummaryPart>(total.charts)).get();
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
        for (const auto& part : parts) total.merge(*part);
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
    SummaryPart total(args.json);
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
    if (args.json) {
        out.append(summaryJson(total.stats, total.leftOut));
        out.flush();
        return allRead ? kExitDone : kExitInput;
    }
    if (args.firstAttempts)
        out.append("Retakes left out: " + std::to_string(retakes) + (retakes == 1 ? " record\n" : " records\n") +
                   (args.leaveOutFlagged ? "" : "\n"));
    if (args.leaveOutFlagged)
        out.append("Flagged takers left out: " + std::to_string(total.leftOut) +
                   (total.leftOut == 1 ? " record\n\n" : " records\n\n"));
    out.append(results::summaryText(total.counted()));
    out.flush();
    return allRead ? kExitDone : kExitInput;
}

}  // namespace qvox::cli
