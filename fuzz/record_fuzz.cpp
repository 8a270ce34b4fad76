// Fuzz target for the results file reader: any bytes, in any chunks.
// Checks, beyond "no crash, no leak, no undefined behaviour":
// - feeding the bytes in two chunks gives exactly what one feed gives;
// - every line taken as a record is rebuilt, field by field, into the very
//   same bytes (so nothing is lost or invented by the parse);
// - every record's CSV row can be written;
// - the rows and problems of a block (the quick parse of large files) are
//   those of the reader, and its reads stay inside the bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scoring.h"
#include "results/csv_rows.h"
#include "results/fast/csv_block_rows.h"
#include "results/fast/line_blocks.h"
#include "results/line_splitter.h"
#include "results/record.h"
#include "results/results_reader.h"

namespace {

std::vector<std::string> readAll(std::string_view bytes, std::size_t split) {
    std::vector<std::string> events;
    qvox::results::ResultsReader reader(
        [&events](std::int64_t line, const qvox::results::RecordFields& r) {
            std::string row;
            qvox::results::appendCsvRow(row, "f", line, r);
            events.push_back(row);
        },
        [&events](const qvox::results::Problem& p) { events.push_back(std::to_string(p.line) + "!"); });
    reader.feed(bytes.substr(0, split));
    reader.feed(bytes.substr(split));
    reader.finish();
    return events;
}

void checkBlockRows(std::string_view bytes) {
    std::string rows, problems;
    qvox::results::ResultsReader reader(
        [&rows](std::int64_t line, const qvox::results::RecordFields& r) { qvox::results::appendCsvRow(rows, "f", line, r); },
        [&problems](const qvox::results::Problem& p) { problems += std::to_string(p.line) + "!"; });
    reader.feed(bytes);
    reader.finish();
    qvox::results::fast::BlockOutput block;
    qvox::results::fast::appendCsvRowsOfLines(bytes, 1, "f", block);
    std::string blockProblems;
    for (const qvox::results::Problem& p : block.problems) blockProblems += std::to_string(p.line) + "!";
    if (block.text.view() != rows || blockProblems != problems) std::abort();
}

void checkRebuild(std::string_view line) {
    const auto r = qvox::results::parseRecord(line);
    if (!r) return;
    std::array<std::string, qvox::kLevels> counts;
    for (int level = 0; level < qvox::kLevels; ++level) counts[level] = std::to_string(r->counts[level]);
    const std::string rebuilt = qvox::buildRecord(std::string(r->identity), std::string(r->rawText),
                                                  std::string(r->adjustedText), std::string(r->label), counts);
    // The one leniency: the final blank may be missing.
    if (rebuilt != line && rebuilt != std::string(line) + " ") std::abort();
    if (std::to_string(r->raw) != r->rawText || std::to_string(r->adjusted) != r->adjustedText) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    if (readAll(bytes, size) != readAll(bytes, split)) std::abort();
    checkBlockRows(bytes);

    qvox::results::LineSplitter lines;
    auto onLine = [](const qvox::results::Line& line) { checkRebuild(line.text); };
    lines.feed(bytes, onLine);
    lines.finish(onLine);
    checkRebuild(bytes);
    return 0;
}
