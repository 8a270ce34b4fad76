// Fuzz target for the item log reader and the item statistics: any bytes,
// in any chunks. Feeding the bytes in two chunks must give exactly what one
// feed gives, and the statistics of whatever rows were taken must be
// computable (CSV table and KR-20) without fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "results/item_log.h"
#include "results/item_statistics.h"

namespace {

struct Outcome {
    std::string table;
    std::vector<std::string> reliabilities;
    std::vector<std::int64_t> problems;
    bool isItemLog = true;
    bool operator==(const Outcome&) const = default;
};

Outcome readAll(std::string_view bytes, std::size_t split) {
    Outcome outcome;
    qvox::results::ItemStatistics stats;
    qvox::results::ItemLogReader reader(
        [&stats](const qvox::results::ItemResponse& r) { stats.add(r); },
        [&outcome](const qvox::results::Problem& p) { outcome.problems.push_back(p.line); });
    reader.feed(bytes.substr(0, split));
    reader.feed(bytes.substr(split));
    reader.finish();
    outcome.isItemLog = reader.isItemLog();
    outcome.table = qvox::results::itemCsv(stats);
    for (const auto& form : stats.reliabilities())
        outcome.reliabilities.push_back(qvox::results::reliabilityText(form));
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    if (!(readAll(bytes, size) == readAll(bytes, split))) std::abort();
    return 0;
}
