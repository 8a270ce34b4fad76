#include "results/live_match.h"

#include <algorithm>
#include <utility>

#include "engine/codepage.h"
#include "results/test_match.h"

namespace qvox::results {

LiveTestMatch::LiveTestMatch()
    : readerOwner_(std::make_unique<ItemLogReader>([this](const ItemResponse& r) { take(r); },
                                                   [](const Problem&) {})),
      reader_(*readerOwner_) {}

void LiveTestMatch::take(const ItemResponse& response) {
    auto [at, fresh] = index_.try_emplace(
        TestKey{response.finishedUtc, response.identity, response.code, response.wordList, response.testId},
        tests_.size());
    if (fresh) {
        Test& test = tests_.emplace_back();
        test.key = at;
    }
    const std::size_t t = at->second;
    Test& test = tests_[t];
    if (test.gone) return;
    if (response.yes) ++test.yes[static_cast<std::size_t>(levelIndex(response.level).value_or(0))];
    if (touched_.empty() || touched_.back() != t) touched_.push_back(t);
}

void LiveTestMatch::unqueue(std::size_t t) {
    Test& test = tests_[t];
    if (!test.inQueue) return;
    const auto& [time, identity, code, list, id] = test.key->first;
    const auto queue = queues_.find(QueueKey{recordIdentityOf(identity), list, test.queued});
    if (queue != queues_.end()) {
        queue->second.erase(t);
        if (queue->second.empty()) queues_.erase(queue);
    }
    test.inQueue = false;
}

void LiveTestMatch::requeue(std::size_t t) {
    Test& test = tests_[t];
    if (test.gone || (test.inQueue && test.queued == test.yes)) return;
    unqueue(t);
    const auto& [time, identity, code, list, id] = test.key->first;
    queues_[QueueKey{recordIdentityOf(identity), list, test.yes}].insert(t);
    test.queued = test.yes;
    test.inQueue = true;
}

void LiveTestMatch::feedLog(std::string_view bytes) {
    reader_.feed(bytes);
    logBytes_ += bytes.size();
    for (const std::size_t t : touched_) requeue(t);
    touched_.clear();
    // A test that came complete may be the one a waiting record needs; a
    // match gives up the records waiting before it.
    for (std::size_t k = 0; k < waiting_.size(); ++k)
        if (tryMatch(waiting_[k])) {
            waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            k = static_cast<std::size_t>(-1);
        }
}

bool LiveTestMatch::tryMatch(const Waiting& record) {
    const auto queue = queues_.find(record.key);
    if (queue == queues_.end()) return false;
    // The first after the last match; else the first within the window
    // behind it (the queues hold no test matched or forgotten).
    auto next = queue->second.lower_bound(after_);
    if (next == queue->second.end()) next = queue->second.begin();
    const std::size_t t = *next;
    const TestKey& key = tests_[t].key->first;
    matches_.push_back({record.record, utcSeconds(std::get<0>(key)).value_or(-1), std::get<2>(key),
                        std::string(typedIdentity(std::get<1>(key))), std::get<4>(key)});
    unqueue(t);
    tests_[t].gone = true;
    after_ = std::max(after_, t + 1);
    forgetBehind();
    return true;
}

// Tests far behind the last match are not matched any more: they leave the
// queues and the index, so that a log followed for days keeps only its
// recent tests.
void LiveTestMatch::forgetBehind() {
    for (; forgotten_ + kMatchWindow < after_; ++forgotten_) {
        Test& test = tests_[forgotten_];
        if (test.key == index_.end()) continue;
        unqueue(forgotten_);
        index_.erase(test.key);
        test.key = index_.end();
        test.gone = true;
    }
}

void LiveTestMatch::addRecord(std::size_t record, std::string_view identity, std::string_view label,
                              const LevelCounts& counts) {
    Waiting w{record, QueueKey{std::string(identity), codepage::toUtf8(label), counts}};
    if (tryMatch(w)) {
        waiting_.clear();
        return;
    }
    waiting_.push_back(std::move(w));
    if (waiting_.size() > kMostWaiting) waiting_.pop_front();
}

std::vector<LiveTestMatch::Match> LiveTestMatch::takeMatches() {
    return std::exchange(matches_, {});
}

}  // namespace qvox::results
