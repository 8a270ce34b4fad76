// The class table's columns, in the order of the command line's CSV, with
// the headers and tooltips a teacher reads; and the flags as words.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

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
    Hits,
    FalseAlarms,
    H,
    F,
    HMinusF,
    Cfg,
    DeltaM,
    Isdt,
    CorrectAv,
    Flags,
};
inline constexpr int kColumnCount = static_cast<int>(Column::Flags) + 1;

struct ColumnInfo {
    QString header;
    QString tooltip;
    bool numeric;
};
const ColumnInfo& columnInfo(Column column);

// The column of a summary score (results::SummaryScore), and its readable
// name as the table's header has it.
Column summaryScoreColumn(std::size_t summaryScore);
QString scoreName(std::size_t summaryScore);

// Every flag set in flags (scoring and mismatch flags), as short words and
// as the sentences that explain them.
QStringList flagWords(unsigned flags);
QStringList flagExplanations(unsigned flags);

// The flags the window counts and explains, in their reported order.
const std::vector<unsigned>& knownFlags();

}  // namespace qvox::workbench
