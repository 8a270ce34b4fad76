// The rows of results/csv_rows.h written in place and, for the blocks of a
// large file, straight from its lines: the same bytes as appendCsvRow gives
// (the differential tests hold them equal), for output that streams
// millions of rows.
#pragma once

#include <cstdint>
#include <string_view>

#include "results/record.h"

namespace qvox::results::fast {

// writeCsvRow needs csvRowBound(...) bytes free at p and returns the row's end.
std::size_t csvRowBound(std::string_view fileField, const RecordFields& record, std::string_view testFields = {});
char* writeCsvRow(char* p, std::string_view fileField, std::int64_t line, const RecordFields& record,
                  std::string_view testFields = {});

struct BlockOutput;  // results/fast/line_blocks.h

// The rows of the records among whole lines of a file, and its problems, as
// a ResultsReader fed these bytes and giving its records to writeCsvRow
// (without test fields) would make them, in a fraction of the time: for the
// blocks of a large file. bytes begin at a line start and end after a line
// end or at the end of the file; its lines are numbered from firstLine.
void appendCsvRowsOfLines(std::string_view bytes, std::int64_t firstLine, std::string_view fileField,
                          BlockOutput& out);

}  // namespace qvox::results::fast
