/*
 * Gathers the class summary record by record and prints it as a text table. add() recomputes each
 * record's whole scores from its level counts. It counts raw, adjusted, hits and false alarms as
 * integers, and also counts each record's (h, f) cell, its yes answers per level and its flags. A
 * stored score that differs from the recomputed one is flagged. The distributions are built lazily
 * in distribution(), made stale by each add() or merge(), and read by summaryText() through
 * scoreTable().
 */
#include "results/class_summary.h"

#include <cstdio>

#include "engine/bands.h"
#include "results/number_text.h"
#include "results/record.h"

namespace qvox::results {
namespace {

void appendPadded(std::string& out, std::string_view text, std::size_t width, bool right) {
    // A text wider than width is appended whole, without padding, and pushes the rest of the line
    // along.
    if (right && text.size() < width) out.append(width - text.size(), ' ');
    out.append(text);
    if (!right && text.size() < width) out.append(width - text.size(), ' ');
}

std::string optionalText(const std::optional<double>& value, int decimals) {
    // A missing statistic prints as a dash.
    return value ? fixedText(*value, decimals) : std::string("-");
}

}  // namespace

void ClassSummary::add(const LevelCounts& counts, std::int32_t storedRaw, std::int32_t storedAdjusted) {
    const WholeScores w = wholeScores(counts);
    ++records_;
    // The stored scores go into the raw and adjusted counts. The recomputed ones are only compared
    // against them below.
    raw_.add(storedRaw);
    adjusted_.add(storedAdjusted);
    hits_.add(w.hits);
    falseAlarms_.add(w.falseAlarms);
    ++cells_[w.cell()];
    for (int level = 0; level < kLevels; ++level) yesAnswers_[level] += counts[level];
    unsigned flags = w.flags;
    if (w.raw != storedRaw) flags |= kFlagRawMismatch;
    if (w.adjusted != storedAdjusted) flags |= kFlagAdjustedMismatch;
    // A record with several flags counts once under each of them.
    for (std::size_t i = 0; i < kSummaryFlags.size(); ++i)
        if (flags & kSummaryFlags[i]) ++flagged_[i];
    distributionsMade_ = false;
}

void ClassSummary::merge(const ClassSummary& other) {
    records_ += other.records_;
    raw_.merge(other.raw_);
    adjusted_.merge(other.adjusted_);
    hits_.merge(other.hits_);
    falseAlarms_.merge(other.falseAlarms_);
    for (std::size_t cell = 0; cell < cells_.size(); ++cell) cells_[cell] += other.cells_[cell];
    for (std::size_t level = 0; level < yesAnswers_.size(); ++level) yesAnswers_[level] += other.yesAnswers_[level];
    for (std::size_t i = 0; i < flagged_.size(); ++i) flagged_[i] += other.flagged_[i];
    distributionsMade_ = false;
}

const Distribution& ClassSummary::distribution(Score score) const {
    if (!distributionsMade_) makeDistributions();
    return distributions_[static_cast<std::size_t>(score)];
}

void ClassSummary::makeDistributions() const {
    // Every distribution is rebuilt from nothing, so nothing from before the last add() or merge()
    // remains.
    for (Distribution& d : distributions_) d = Distribution();
    auto at = [this](Score score) -> Distribution& { return distributions_[static_cast<std::size_t>(score)]; };
    auto fill = [](Distribution& d, const FlatCounts& counts) {
        counts.forEach([&d](std::int64_t value, std::int64_t times) { d.add(static_cast<double>(value), times); });
    };
    fill(at(Score::Raw), raw_);
    fill(at(Score::Adjusted), adjusted_);
    fill(at(Score::Hits), hits_);
    fill(at(Score::FalseAlarms), falseAlarms_);
    // The scores with decimals follow from (h, f) alone (results/score_table.h),
    // so one value per cell stands for all the records counted there.
    for (std::size_t cell = 0; cell < kScoreCells; ++cell) {
        const std::int64_t times = cells_[cell];
        if (times == 0) continue;
        const Scores& s = cellScores(cell);
        for (const ScoreInfo& info : scoreTable()) {
            // Stored scores and whole-number scores were filled from their counts above; only the
            // scores with decimals come from the cells.
            if (info.stored || info.decimals == 0) continue;
            // A score with no value for a cell adds nothing, so its n can be below the record
            // count.
            if (const auto value = info.value(s, 0, 0)) at(info.score).add(*value, times);
        }
    }
    distributionsMade_ = true;
}

std::optional<double> ClassSummary::yesRate(int level) const {
    if (records_ == 0 || level < 0 || level >= kLevels) return std::nullopt;
    // This is a fraction, not a percent: yes answers over records times kItemsPerLevel.
    return static_cast<double>(yesAnswers_[level]) / static_cast<double>(records_ * kItemsPerLevel);
}

std::int64_t ClassSummary::flagged(unsigned flag) const {
    for (std::size_t i = 0; i < kSummaryFlags.size(); ++i)
        if (kSummaryFlags[i] == flag) return flagged_[i];
    // A flag outside kSummaryFlags reads as 0.
    return 0;
}

std::string summaryText(const ClassSummary& summary) {
    std::string out;
    out.append("records: ").append(std::to_string(summary.records())).append("\n\n");

    constexpr std::size_t kName = 13, kNumber = 10;
    appendPadded(out, "score", kName, false);
    for (const std::string_view heading : {"n", "mean", "sd", "median", "min", "max"})
        appendPadded(out, heading, kNumber, true);
    out.push_back('\n');
    for (const ScoreInfo& info : scoreTable()) {
        const Distribution& d = summary.distribution(info.score);
        appendPadded(out, info.csvName, kName, false);
        // A name wider than its column (b_double_prime) takes the room from
        // n's, so that every number still ends under its heading.
        const std::size_t over = info.csvName.size() > kName ? info.csvName.size() - kName : 0;
        appendPadded(out, std::to_string(d.count()), kNumber - over, true);
        for (const auto& value : {d.mean(), d.sd(), d.median(), d.min(), d.max()})
            appendPadded(out, optionalText(value, statisticDecimals(info)), kNumber, true);
        out.push_back('\n');
    }

    out.append("\nyes rate (yes answers per item)\n");
    // Bands 6k to 10k come first and the pseudo-words last, the same order as kProfileLevels.
    for (const int level : {1, 2, 3, 4, 5, 0}) {
        appendPadded(out, kBandNames[static_cast<std::size_t>(level)], kName, false);
        appendPadded(out, optionalText(summary.yesRate(level), 4), kNumber, true);
        out.push_back('\n');
    }

    out.append("\nflags (records)\n");
    for (const unsigned flag : kSummaryFlags) {
        appendPadded(out, flagText(flag), 20, false);
        // A count wider than three digits is printed whole and pushes the line past its column.
        appendPadded(out, std::to_string(summary.flagged(flag)), 3, true);
        out.push_back('\n');
    }
    return out;
}

}  // namespace qvox::results
