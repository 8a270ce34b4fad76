#include "server/replay.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "engine/codepage.h"
#include "engine/identity.h"
#include "engine/item_log.h"
#include "engine/silent_observer.h"
#include "engine/test_run.h"
#include "engine/bands.h"
#include "engine/scoring.h"
#include "results/forms.h"
#include "server/credentials.h"

namespace qvox::server {

std::string recordedIdentity(const std::string& identityUtf8) {
    return codepage::toUtf8(blankControls(codepage::fromUtf8(identityUtf8)));
}

std::string typedIdentity(const std::string& identityUtf8) {
    std::string typed = recordedTypedIdentity(identityUtf8);
    return typed.empty() ? recordedIdentity(identityUtf8) : typed;
}

std::string testIdForToken(const std::string& token) {
    unsigned char hash[8];
    static constexpr unsigned char kContext[] = "q_vox test id";
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       kContext, sizeof kContext - 1);
    return hex(hash, sizeof hash);
}

unsigned flagsOf(const std::array<std::int32_t, 6>& yes) {
    LevelCounts counts{};
    std::copy(yes.begin(), yes.end(), counts.begin());
    return scoreCounts(counts).flags;
}

std::string yesCountsText(const std::array<std::int32_t, 6>& yes) {
    std::string text;
    for (const std::int32_t count : yes) {
        if (!text.empty()) text.push_back(' ');
        text += std::to_string(count);
    }
    return text;
}

std::optional<std::array<std::int32_t, 6>> yesCountsOf(std::string_view text) {
    std::array<std::int32_t, 6> yes{};
    for (std::size_t i = 0; i < yes.size(); ++i) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), yes[i]);
        if (ec != std::errc() || end == text.data()) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (i + 1 < yes.size()) {
            if (text.empty() || (text.front() != ' ' && text.front() != ',')) return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) return std::nullopt;
    return yes;
}

ReplayedTest fromSummary(const TestSummary& summary) {
    ReplayedTest out;
    out.finished = true;
    out.nextSet = kSetsPerTest + 1;
    std::copy(summary.yes.begin(), summary.yes.end(), out.gauges.begin());
    out.raw = summary.raw;
    out.adjusted = summary.adjusted;
    out.flags = summary.flags;
    out.saved.summary = summary;
    return out;
}

ReplayedTest replay(WordFileCache& words, const StoredTest& test, int sets) {
    // A saved test whose sets were removed is what its summary says.
    if (test.sets.empty() && test.summary) return fromSummary(*test.summary);
    const int count = sets < 0 ? static_cast<int>(test.sets.size()) : std::min<int>(sets, test.sets.size());
    // The item log dates a test by its last answer, which the store keeps.
    std::chrono::system_clock::time_point finishedAt{};
    if (count == kSetsPerTest) finishedAt = test.sets[kSetsPerTest - 1].answeredAt;

    SilentObserver observer(codepage::fromUtf8(test.identity), test.identity);
    // Empty paths: the run writes nothing; the store appends exactly once.
    TestRun run(observer, RunPaths{words.path(), {}, {}, kResultsLockWait, [finishedAt] { return finishedAt; },
                                   testIdForToken(test.token)});
    // The list the test started with, even if the file has changed since
    // (a test from before lists were kept: the file as it is).
    std::shared_ptr<const WordList> list = test.wordList.empty() ? nullptr : words.listFor(test.wordList);
    if (!list) list = words.list();
    run.start(test.code, std::string(kWordListLabel), *list);
    run.nextWord();
    for (int s = 0; s < count; ++s) {
        const SetAnswers& set = test.sets[static_cast<std::size_t>(s)];
        for (int i = 0; i < kAnswersPerSet; ++i) {
            if (set.answers[static_cast<std::size_t>(i)] == 'y') run.answerYes(set.rtMs[static_cast<std::size_t>(i)]);
            else run.answerNo(set.rtMs[static_cast<std::size_t>(i)]);
        }
    }

    ReplayedTest out;
    std::copy(run.gaugeValues().begin(), run.gaugeValues().end(), out.gauges.begin());
    if (run.state() == RunState::Finished) {
        const TestResult& result = *run.result();
        out.finished = true;
        out.raw = result.scores.raw;
        out.adjusted = result.scores.adjusted;
        out.flags = result.scores.flags;
        out.saved.resultLine = result.record + "\r\n";
        out.saved.itemRows = itemLogRows(run.loggedTest(), run.answeredItems(), ItemLogForm::WithTestId);
        out.saved.itemRowsFirstForm = itemLogRows(run.loggedTest(), run.answeredItems(), ItemLogForm::First);
        TestSummary& summary = out.saved.summary;
        summary.finished = finishedAt;
        summary.yes = out.gauges;
        summary.raw = out.raw;
        summary.adjusted = out.adjusted;
        summary.flags = out.flags;
        summary.testId = testIdForToken(test.token);
        return out;
    }
    out.nextSet = count + 1;
    // The run shows a set from its last item to its first.
    const auto& items = run.currentSet();
    for (auto it = items.rbegin(); it != items.rend(); ++it) out.words.push_back(codepage::toUtf8(wordText(*it)));
    return out;
}

}  // namespace qvox::server
