/*
 * Finds the distinct item logs beside the results files and tallies per-form reliability over
 * their rows. When AttemptRows learns, every log is read once first for learning only; the second
 * read passes each row through attempts and adds the kept ones to the tally, recording each log
 * read or its error.
 */
#include "results/log_reliability.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "results/file_input.h"
#include "results/item_log.h"
#include "results/test_match.h"

namespace qvox::results {

LogReliability reliabilityBeside(const std::vector<std::string>& resultsFiles, const LogReliabilityOptions& options) {
    LogReliability out;
    std::vector<std::string> logs;
    for (const std::string& file : resultsFiles) {
        const std::string log = itemLogBeside(file);
        std::error_code error;
        // A missing or irregular log is skipped; the error_code keeps the check from throwing.
        if (log.empty() || !std::filesystem::is_regular_file(log, error)) continue;
        // A log beside several results files is read once.
        if (std::find(logs.begin(), logs.end(), log) == logs.end()) logs.push_back(log);
    }
    AttemptRows attempts(options.attempts);
    ReliabilityTally tally({.leaveOutFlagged = options.leaveOutFlagged});
    const auto readEach = [&](const std::function<void(const ItemResponse&)>& take, bool learning) {
        for (const std::string& log : logs) {
            ItemLogReader reader(take, [](const Problem&) {});
            try {
                readItemLogFile(log, reader, readRegularFileChunks);
                if (!learning) out.logs.push_back(log);
            } catch (const InputError& e) {
                if (!learning) out.problems.push_back(log + ": " + e.reason());
            }
            // The file-end calls run after each log, after a failed read too.
            if (learning) {
                attempts.endOfLearning();
            } else {
                attempts.endOfFile();
                tally.endOfFile();
            }
        }
    };
    if (attempts.learns()) readEach([&attempts](const ItemResponse& r) { attempts.learn(r); }, true);
    readEach(
        [&](const ItemResponse& r) {
            if (const ItemResponse* kept = attempts.pass(r)) tally.add(*kept);
        },
        false);
    out.forms = tally.forms();
    return out;
}

}  // namespace qvox::results
