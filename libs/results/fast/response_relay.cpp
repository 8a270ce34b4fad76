#include "results/fast/response_relay.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/fast/ordered_blocks.h"

namespace qvox::results::fast {
namespace {

constexpr std::size_t kBatchRows = 8192;
// Four waiting, the one being filled and the one being counted. The
// batches are a pool that keeps its memory: fresh ones cost a page fault
// every 4 kB.
constexpr std::size_t kBatches = 4 + 2;

// The texts of a row, text t having the bit 1 << t of ItemResponse::changedTexts.
constexpr std::size_t kTexts = 7;
std::string ItemResponse::*const kTextMembers[kTexts] = {
    &ItemResponse::finishedUtc, &ItemResponse::identity, &ItemResponse::wordList, &ItemResponse::set,
    &ItemResponse::word,        &ItemResponse::level,    &ItemResponse::testId};
static_assert(kTextFinished == 1 << 0 && kTextIdentity == 1 << 1 && kTextWordList == 1 << 2 && kTextSet == 1 << 3 &&
              kTextWord == 1 << 4 && kTextLevel == 1 << 5 && kTextTestId == 1 << 6);

struct Batch {
    struct Row {
        std::int64_t line = 0;
        std::int32_t code = 0;
        std::int32_t position = 0;
        bool yes = false;
        bool timed = false;
        bool typedName = false;
        double rtMs = 0;
        std::array<std::uint32_t, kTexts> at{};  // where each text starts in text
        std::array<std::uint32_t, kTexts> size{};
        unsigned changed = 0;  // as ItemResponse::changedTexts
    };
    std::string text;
    std::vector<Row> rows;

    std::string_view textOf(const Row& row, std::size_t t) const { return {text.data() + row.at[t], row.size[t]}; }

    void add(const ItemResponse& r) {
        if (rows.capacity() == 0) rows.reserve(kBatchRows);
        Row& row = rows.emplace_back();
        row.line = r.line;
        row.code = r.code;
        row.position = r.position;
        row.yes = r.yes;
        row.timed = r.rtMs.has_value();
        row.typedName = r.typedName;
        row.rtMs = r.rtMs.value_or(0);
        // A batch's first row carries all its texts.
        const Row* before = rows.size() > 1 ? &rows[rows.size() - 2] : nullptr;
        for (std::size_t t = 0; t < kTexts; ++t) {
            const std::string& value = r.*kTextMembers[t];
            if (before && !(r.changedTexts & (1u << t))) {
                row.at[t] = before->at[t];
                row.size[t] = before->size[t];
                continue;
            }
            row.at[t] = static_cast<std::uint32_t>(text.size());
            row.size[t] = static_cast<std::uint32_t>(value.size());
            row.changed |= 1u << t;
            text.append(value);
        }
    }

    // The texts' places are 32 bits: a batch ends long before its texts
    // reach 4 GB, a row's being at most a CSV row's limit.
    bool full() const noexcept { return rows.size() >= kBatchRows || text.size() >= (1u << 30); }

    void clear() {
        text.clear();
        rows.clear();
    }
};

}  // namespace

void relayResponses(const std::function<void(const ResponseHandler& push)>& read, const ResponseHandler& consume) {
    ItemResponse r;  // a row's texts stay until a row changes them
    runOrderedBlocks<Batch>(
        kBatches,
        [&read](BlockFeed<Batch>& feed) {
            // The rows read before a failure are counted before it comes out.
            struct SendRest {
                BlockFeed<Batch>& feed;
                ~SendRest() {
                    if (feed.holding()) feed.send();
                }
            } sendRest{feed};
            read([&feed](const ItemResponse& row) {
                Batch& batch = feed.take();
                batch.add(row);
                if (batch.full()) feed.send();
            });
        },
        [&r, &consume](Batch& batch) {
            for (const Batch::Row& row : batch.rows) {
                r.line = row.line;
                r.code = row.code;
                r.position = row.position;
                r.yes = row.yes;
                r.rtMs = row.timed ? std::optional<double>(row.rtMs) : std::nullopt;
                r.typedName = row.typedName;
                for (std::size_t t = 0; t < kTexts; ++t)
                    if (row.changed & (1u << t)) (r.*kTextMembers[t]).assign(batch.textOf(row, t));
                r.changedTexts = row.changed;
                consume(r);
            }
            batch.clear();
        });
}

}  // namespace qvox::results::fast
