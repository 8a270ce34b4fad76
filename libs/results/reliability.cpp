/*
 * Computes reliability figures per form, where a form is a code together with its word list, from
 * item-log rows fed one at a time to ReliabilityTally::add. Rows gather in open partial tests
 * keyed by code, word list, finish time, identity and test id. Once all 120 positions are
 * answered, a test is folded into its form as a bitset of right answers, unless it repeated a
 * position, is a retake left out, or is flagged when flagged tests are left out. endOfFile goes
 * between logs, because open tests and retake names belong to one file. forms() then derives
 * KR-20, the Feldt interval, odd/even split halves and item statistics, and reliabilityCsv and
 * reliabilityLines print them.
 */
#include "results/reliability.h"

#include <algorithm>
#include <cmath>

#include "engine/bands.h"
#include "engine/csv.h"
#include "engine/scoring.h"
#include "results/item_statistics.h"
#include "results/number_text.h"
#include "results/test_match.h"

namespace qvox::results {
namespace {

constexpr std::size_t kPositions = 120;
constexpr std::size_t kSetSize = 6;

// Any name not listed falls back to correctAv.
std::optional<double> scoreByName(const Scores& s, std::string_view name) {
    if (name == "h") return s.h;
    if (name == "h_minus_f") return s.hMinusF;
    if (name == "cfg") return s.cfg;
    if (name == "delta_m") return s.deltaM;
    if (name == "isdt") return s.isdt;
    return s.correctAv;
}

// KR-20 over the positions where take is true, the variance divided by n.
std::optional<double> kr20Of(const std::vector<std::bitset<120>>& tests, const std::array<std::int8_t, 120>& level,
                             bool (*take)(int level), std::int64_t& items) {
    items = 0;
    // right counts, per position, the tests that got it right. sum is one test's score over the
    // taken positions, and total and squares feed the variance of those scores.
    std::array<double, kPositions> right{};
    double total = 0, squares = 0;
    for (const auto& test : tests) {
        double sum = 0;
        for (std::size_t p = 0; p < kPositions; ++p)
            if (level[p] >= 0 && take(level[p]) && test[p]) {
                ++right[p];
                ++sum;
            }
        total += sum;
        squares += sum * sum;
    }
    const auto n = static_cast<double>(tests.size());
    double sumPq = 0;
    for (std::size_t p = 0; p < kPositions; ++p) {
        if (level[p] < 0 || !take(level[p])) continue;
        ++items;
        // share is the proportion right at the position; share times (1 - share), summed over the
        // items, is the sum of p times q in KR-20.
        const double share = right[p] / n;
        sumPq += share * (1 - share);
    }
    // Example: three tests scoring 2, 4 and 6 give squares / n = 56/3 and a mean of 4, so the
    // variance is 56/3 - 16 = 8/3.
    const double variance = squares / n - (total / n) * (total / n);
    if (items < 2 || variance <= 0) return std::nullopt;
    const auto k = static_cast<double>(items);
    // Example: k = 4, a sum of p times q of 0.75 and a variance of 1.5 give 4/3 * (1 - 0.5) =
    // 0.667.
    return k / (k - 1) * (1 - sumPq / variance);
}

// Only ASCII letters are lowered, so names that differ in ASCII case count as one taker, while
// other bytes must match exactly.
std::string foldedName(std::string_view identity) {
    std::string name(trimmedIdentity(typedIdentity(identity)));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// These are the changedTexts bits of the texts in a test's key. When none is set and the code is
// unchanged, the row belongs to the previous row's test.
constexpr unsigned kKeyTexts = kTextFinished | kTextIdentity | kTextWordList | kTextTestId;

// The NUL separators keep the fields apart. Example: code 1 with list "2x" gives a different key
// from code 12 with list "x".
void testKey(std::string& key, const ItemResponse& r) {
    key.assign(std::to_string(r.code)).append(1, '\0').append(r.wordList).append(1, '\0');
    key.append(r.finishedUtc).append(1, '\0').append(r.identity).append(1, '\0').append(r.testId);
}

}  // namespace

// A test is a retake when its folded name was already seen in this file under another key. The
// first row of a test decides this, and later rows reuse the stored answer, with no new key while
// the key texts and the code stay the same.
bool RetakeFinder::isRetake(const ItemResponse& r) {
    if ((r.changedTexts & kKeyTexts) == 0 && r.code == lastCode_) return last_;
    testKey(key_, r);
    lastCode_ = r.code;
    const auto [at, fresh] = tests_.try_emplace(key_, false);
    // insert fails when the name is already present, so the first test of a name is not a retake
    // and every later distinct test of that name is.
    if (fresh) at->second = !names_.insert(foldedName(r.identity)).second;
    return last_ = at->second;
}

// Retakes are judged per log, so a name seen in one file does not make a test in the next file a
// retake.
void RetakeFinder::endOfFile() {
    tests_.clear();
    names_.clear();
    lastCode_ = -1;
}

ReliabilityTally::Partial& ReliabilityTally::partialOf(const ItemResponse& r) {
    // isRetake sees every row, including those the shortcut below serves, so its cached answer
    // follows each row.
    const bool retake = options_.firstAttemptsOnly && retakes_.isRetake(r);
    // The previous row's partial test is reused when no key text changed and its form has this
    // row's code. openKey_ then still holds that test's key, which add and fold rely on.
    if (last_ && (r.changedTexts & kKeyTexts) == 0 && forms_[last_->form].code == r.code) return *last_;
    testKey(openKey_, r);
    auto [at, fresh] = open_.try_emplace(openKey_);
    Partial& test = at->second;
    if (fresh) {
        // Rows of a test that was complete already: the two are one test
        // answered more than once, not complete, as ItemStatistics has it.
        if (const auto done = folded_.find(std::hash<std::string>{}(openKey_)); done != folded_.end()) {
            const auto [form, place] = done->second;
            forms_[form].spoiled[place] = true;
            test.repeated = true;
        }
        // The index offered is forms_.size(), which is the slot the emplace_back below fills when
        // the form is new.
        const auto [form, newForm] = formIndex_.try_emplace({r.code, r.wordList}, forms_.size());
        if (newForm) {
            Form& f = forms_.emplace_back();
            f.code = r.code;
            f.wordList = r.wordList;
        }
        test.form = form->second;
        // Whether a test is a retake is fixed at its first row.
        test.retake = retake;
    }
    last_ = &test;
    return test;
}

void ReliabilityTally::add(const ItemResponse& r) {
    Partial& test = partialOf(r);
    const int level = levelIndex(r.level).value_or(0);  // the reader takes known levels only
    // Positions are 1-based in the log: position 1 goes to slot 0.
    const auto slot = static_cast<std::size_t>(r.position - 1);
    Form& form = forms_[test.form];
    // The first row seen at a position sets the form's level and word there; rows of later tests
    // are not checked against it.
    if (form.level[slot] < 0) {
        form.level[slot] = static_cast<std::int8_t>(level);
        form.word[slot] = r.word;
    }
    // Answering a position twice marks the test repeated, so fold() skips it.
    if (test.answered[slot]) test.repeated = true;
    test.answered.set(slot);
    // A row is right for a yes to a real word (level not 0) or a no to a pseudo-word.
    test.right[slot] = r.yes == (level != 0);
    // The yes counts per level are what scoreCounts checks for flags in fold().
    if (r.yes) ++test.yes[static_cast<std::size_t>(level)];
    // The test is complete when all 120 slots are answered. openKey_ is still its key here, as
    // partialOf set it or left it, so fold and the erase act on this test.
    if (test.answered.all()) {
        fold(test);
        open_.erase(openKey_);
        // last_ pointed into open_ at the entry just erased, so it is cleared and the next row
        // builds its key again.
        last_ = nullptr;
    }
}

void ReliabilityTally::fold(Partial& test) {
    if (test.repeated) return;  // rows of two tests mixed
    if (options_.firstAttemptsOnly && test.retake) {
        ++retakesLeftOut_;
        return;
    }
    // Flagged tests are left out only when asked, judged by the scoring flags of the test's yes
    // counts.
    if (options_.leaveOutFlagged && scoreCounts(test.yes).flags != 0) return;
    Form& form = forms_[test.form];
    // Records where the test went, by the hash of its key, so that a later row with the same key
    // can spoil it.
    folded_[std::hash<std::string>{}(openKey_)] = {test.form, form.right.size()};
    form.right.push_back(test.right);
    form.spoiled.push_back(false);
}

// Spoiled tests, those whose key came back after they were complete, are dropped here.
std::vector<std::bitset<120>> ReliabilityTally::counted(const Form& form) const {
    std::vector<std::bitset<120>> tests;
    for (std::size_t t = 0; t < form.right.size(); ++t)
        if (!form.spoiled[t]) tests.push_back(form.right[t]);
    return tests;
}

// Partial tests never join rows from the next log, so a test still incomplete at the end of a file
// is dropped.
void ReliabilityTally::endOfFile() {
    open_.clear();
    folded_.clear();
    last_ = nullptr;
    retakes_.endOfFile();
}

std::vector<FormFigures> ReliabilityTally::forms() const {
    std::vector<FormFigures> out;
    for (const auto& [key, index] : formIndex_) {
        const Form& form = forms_[index];
        const std::vector<std::bitset<120>> tests = counted(form);
        FormFigures& f = out.emplace_back();
        f.code = form.code;
        f.wordList = form.wordList;
        f.takers = static_cast<std::int64_t>(tests.size());
        // Below kMinReliabilityTakers only the item list is filled, and every statistic stays
        // empty.
        f.enough = f.takers >= kMinReliabilityTakers;
        for (std::size_t p = 0; p < kPositions; ++p) {
            if (form.level[p] < 0) continue;
            FormItem& item = f.items.emplace_back();
            item.position = static_cast<std::int32_t>(p + 1);
            item.word = form.word[p];
            item.level = std::string(kBandNames[static_cast<std::size_t>(form.level[p])]);
        }
        if (!f.enough) continue;

        // KR-20 is computed three times: over all positions, over real words only (level not 0)
        // and over pseudo-words only (level 0). Each also reports how many items it used.
        f.all.kr20 = kr20Of(tests, form.level, [](int) { return true; }, f.all.items);
        f.realWords.kr20 = kr20Of(tests, form.level, [](int level) { return level != 0; }, f.realWords.items);
        f.pseudoWords.kr20 =
            kr20Of(tests, form.level, [](int level) { return level == 0; }, f.pseudoWords.items);
        // The Feldt interval is given only when every one of the 120 positions has a known level.
        if (f.all.items == static_cast<std::int64_t>(kPositions)) {
            FormReliability whole;
            whole.takers = f.takers;
            whole.kr20 = f.all.kr20;
            addFeldtInterval(whole);
            f.allLow = whole.low;
            f.allHigh = whole.high;
        }

        std::array<CorrelationSums, kSplitHalfScoreCount> halves;
        std::vector<double> totals, falseAlarms;
        std::int64_t pseudoCount = 0;
        // pseudoCount, the number of pseudo-word positions, divides the rest-of-test false alarms
        // below.
        for (std::size_t p = 0; p < kPositions; ++p) pseudoCount += form.level[p] == 0;
        for (const auto& test : tests) {
            LevelCounts odd{}, even{};
            double total = 0, fa = 0;
            for (std::size_t p = 0; p < kPositions; ++p) {
                if (form.level[p] < 0) continue;
                const auto level = static_cast<std::size_t>(form.level[p]);
                // test holds right answers, and for a pseudo-word a yes is a wrong answer, so the
                // yes is recovered as !test[p].
                const bool yes = level != 0 ? test[p] : !test[p];
                // Positions go in sets of kSetSize. Set indices 0, 2, 4 and so on go to odd, and
                // 1, 3, 5 and so on go to even. Example: p = 7 lies in set 1, so it counts for
                // even.
                if (yes) ++((p / kSetSize) % 2 == 0 ? odd : even)[level];
                total += test[p];
                // fa counts yes answers to pseudo-words, the false alarms.
                if (level == 0 && yes) ++fa;
            }
            totals.push_back(total);
            falseAlarms.push_back(fa);
            // A half's counts doubled give its h and f on the whole test's scale.
            for (auto& c : odd) c *= 2;
            for (auto& c : even) c *= 2;
            const Scores a = scoreCounts(odd), b = scoreCounts(even);
            for (std::size_t s = 0; s < kSplitHalfScoreCount; ++s) {
                const auto x = scoreByName(a, kSplitHalfScores[s]), y = scoreByName(b, kSplitHalfScores[s]);
                // A pair is added only when both halves give the score, so half.n may fall below
                // the number of takers.
                if (x && y) halves[s].add(*x, *y);
            }
        }
        for (std::size_t s = 0; s < kSplitHalfScoreCount; ++s) {
            SplitHalf& half = f.splitHalf[s];
            half.n = static_cast<std::int64_t>(halves[s].n);
            half.r = halves[s].r();
            // Spearman-Brown steps r up to full length as 2r / (1 + r). Example: r = 0.6 gives 1.2
            // / 1.6 = 0.75. An r of -1 or less gets no value.
            if (half.r && *half.r > -1) half.spearmanBrown = 2 * *half.r / (1 + *half.r);
        }

        for (FormItem& item : f.items) {
            const auto p = static_cast<std::size_t>(item.position - 1);
            const bool pseudo = form.level[p] == 0;
            CorrelationSums itemTotal, withF;
            for (std::size_t t = 0; t < tests.size(); ++t) {
                const double right = tests[t][p];
                // Each item is set against the total without itself, so an item's own answer does
                // not inflate its correlation.
                itemTotal.add(right, totals[t] - right);
                // A pseudo-word's yes is set against the false-alarm rate of the other
                // pseudo-words. Example: with 10 pseudo-words and 4 false alarms including this
                // one, the rest rate is 3/9. A single pseudo-word gets no value.
                if (pseudo && pseudoCount > 1) {
                    const double yes = 1 - right;
                    withF.add(yes, (falseAlarms[t] - yes) / static_cast<double>(pseudoCount - 1));
                }
            }
            item.shareRight = itemTotal.x / itemTotal.n;
            item.itemTotal = itemTotal.r();
            if (pseudo) {
                // Right at a pseudo-word means a no, so its false-alarm rate is one minus its
                // share right.
                item.falseAlarmRate = 1 - *item.shareRight;
                item.withF = withF.r();
            }
        }
    }
    return out;
}

std::string reliabilityCsv(const std::vector<FormFigures>& forms) {
    // The CSV is long format, with one row per statistic; the item columns stay empty for
    // form-wide rows.
    std::string out = "code,word_list,statistic,score,position,word,level,n,value\r\n";
    const auto row = [&out](const FormFigures& f, std::string_view statistic, std::string_view score,
                            const FormItem* item, std::int64_t n, const std::optional<double>& value) {
        out.append(std::to_string(f.code)).push_back(',');
        csv::appendField(out, f.wordList);
        out.push_back(',');
        out.append(statistic).push_back(',');
        out.append(score).push_back(',');
        if (item) {
            out.append(std::to_string(item->position)).push_back(',');
            csv::appendField(out, item->word);
            out.push_back(',');
            out.append(item->level).push_back(',');
        } else {
            out.append(",,,");
        }
        out.append(std::to_string(n)).push_back(',');
        // A form with too few takers still writes every row, with an empty value, so all forms
        // have the same rows.
        if (value && f.enough) out.append(fixedText(*value, 4));
        out.append("\r\n");
    };
    for (const FormFigures& f : forms) {
        row(f, "kr20", "total", nullptr, f.takers, f.all.kr20);
        row(f, "kr20_low", "total", nullptr, f.takers, f.allLow);
        row(f, "kr20_high", "total", nullptr, f.takers, f.allHigh);
        row(f, "kr20", "real_words", nullptr, f.takers, f.realWords.kr20);
        row(f, "kr20", "pseudo_words", nullptr, f.takers, f.pseudoWords.kr20);
        for (std::size_t s = 0; s < kSplitHalfScoreCount; ++s) {
            const SplitHalf& half = f.splitHalf[s];
            // For too few takers the split half has no count of its own, so the number of takers
            // is shown instead.
            const std::int64_t n = f.enough ? half.n : f.takers;
            row(f, "split_half_r", kSplitHalfScores[s], nullptr, n, half.r);
            row(f, "spearman_brown", kSplitHalfScores[s], nullptr, n, half.spearmanBrown);
        }
        for (const FormItem& item : f.items) {
            row(f, "item_share_right", "", &item, f.takers, item.shareRight);
            row(f, "item_total_r", "", &item, f.takers, item.itemTotal);
            // Only pseudo-word items, level 0, get the false-alarm rows.
            if (item.level == kBandNames[0]) {
                row(f, "pseudo_fa_rate", "", &item, f.takers, item.falseAlarmRate);
                row(f, "pseudo_r_with_f", "", &item, f.takers, item.withF);
            }
        }
    }
    return out;
}

std::string reliabilityLines(const std::vector<FormFigures>& forms) {
    std::string out;
    // The summary uses two decimals, and a missing figure prints as "undefined".
    const auto value = [](const std::optional<double>& v) { return v ? fixedText(*v, 2) : std::string("undefined"); };
    for (const FormFigures& f : forms) {
        out += "form " + std::to_string(f.code) + " (" + f.wordList + "): ";
        if (!f.enough) {
            // A form with too few takers gets only its count of takers.
            out += "split half too few takers (" + std::to_string(f.takers) + ")\n";
            continue;
        }
        out += "split half (odd/even sets, Spearman-Brown)";
        for (std::size_t s = 0; s < kSplitHalfScoreCount; ++s)
            out += std::string(s ? ", " : " ") + std::string(kSplitHalfScores[s]) + " " +
                   value(f.splitHalf[s].spearmanBrown) + " (n " + std::to_string(f.splitHalf[s].n) + ")";
        out += "; KR-20 real words " + value(f.realWords.kr20) + ", pseudo-words " + value(f.pseudoWords.kr20) +
               ", from " + std::to_string(f.takers) + " takers\n";
    }
    return out;
}

}  // namespace qvox::results
