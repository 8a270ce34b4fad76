// The class table's columns, in the order of the command line's CSV, with
// the headers and tooltips a teacher reads. The order and the score each
// column shows are plain C++, so that sorting needs nothing of the pages.
#pragma once

#include <QString>
#include <optional>

#include "results/score_table.h"

namespace qvox::workbench {

enum class Column {
    File,
    Line,
    Identity,
    Raw,
    Adjusted,
    WordList,
    C1,
    C2,
    C3,
    C4,
    C5,
    C0,
    // The scores counted from the yes counts follow here, in the order of
    // results::Score, then the flags.
    Hits,
    Flags = Hits + static_cast<int>(results::kScoreCount) - 2,
    Finished,
    Code,
    Attempt,
};
inline constexpr int kColumnCount = static_cast<int>(Column::Attempt) + 1;

// The score a column shows, if it shows one.
constexpr std::optional<results::Score> columnScore(Column column) {
    if (column == Column::Raw) return results::Score::Raw;
    if (column == Column::Adjusted) return results::Score::Adjusted;
    if (column >= Column::Hits && column < Column::Flags)
        return static_cast<results::Score>(static_cast<int>(results::Score::Hits) + static_cast<int>(column) -
                                           static_cast<int>(Column::Hits));
    return std::nullopt;
}

// The column that shows a score.
constexpr Column scoreColumn(results::Score score) {
    if (score == results::Score::Raw) return Column::Raw;
    if (score == results::Score::Adjusted) return Column::Adjusted;
    return static_cast<Column>(static_cast<int>(Column::Hits) + static_cast<int>(score) -
                               static_cast<int>(results::Score::Hits));
}

struct ColumnInfo {
    QString header;
    QString tooltip;
    bool numeric;
    std::optional<results::Score> score;
};
const ColumnInfo& columnInfo(Column column);

}  // namespace qvox::workbench
