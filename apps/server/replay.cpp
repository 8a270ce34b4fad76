#include "server/replay.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

#include "engine/codepage.h"
#include "engine/identity.h"
#include "engine/item_log.h"
#include "engine/silent_observer.h"
#include "engine/test_run.h"
#include "engine/bands.h"
#include "results/forms.h"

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
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : hash) {
        id.push_back(kDigits[b >> 4]);
        id.push_back(kDigits[b & 15]);
    }
    return id;
}

ReplayedTest replay(WordFileCache& words, const StoredTest& test, int sets) {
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
        return out;
    }
    out.nextSet = count + 1;
    // The run shows a set from its last item to its first.
    const auto& items = run.currentSet();
    for (auto it = items.rbegin(); it != items.rend(); ++it) out.words.push_back(codepage::toUtf8(wordText(*it)));
    return out;
}

}  // namespace qvox::server
