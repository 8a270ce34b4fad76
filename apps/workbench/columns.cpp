/*
 * Builds, once, a table of every column's header, tooltip, numeric flag and shown score, and hands
 * out one entry by column. A lambda fills a fixed array indexed by the Column value. The score
 * columns are filled last from the results library's score table, so their headings come from the
 * report texts and each entry carries its score.
 */
#include "workbench/columns.h"

#include <QObject>
#include <array>

#include "reports/score_texts.h"

namespace qvox::workbench {

const ColumnInfo& columnInfo(Column column) {
    // A function-local static, so the array is built on the first call and later calls only index
    // it; the translated texts are those of the language in force at that first call.
    static const std::array<ColumnInfo, kColumnCount> info = [] {
        std::array<ColumnInfo, kColumnCount> c;
        const auto set = [&c](Column column, const QString& header, const QString& tooltip, bool numeric) {
            // Columns set here never carry a score: the empty braces leave the optional empty.
            c[static_cast<std::size_t>(column)] = {header, tooltip, numeric, {}};
        };
        set(Column::File, QObject::tr("Class"), QObject::tr("The results file the record comes from: its folder and name"),
            false);
        set(Column::Line, QObject::tr("Line"), QObject::tr("The record's line number in its file"), true);
        set(Column::Identity, QObject::tr("Identity"), QObject::tr("The name the taker typed"), false);
        set(Column::WordList, QObject::tr("Word list"), QObject::tr("The label of the word list the test used"), false);
        // C1 to C5 follow each other in the enum, so level 1 lands on C1 and level 5 on C1 + 4,
        // which is C5.
        for (int level = 1; level <= 5; ++level)
            set(static_cast<Column>(static_cast<int>(Column::C1) + level - 1), reports::bandName(level),
                QObject::tr("Yes answers to words of the %1 band (of 20)").arg(reports::bandName(level)), true);
        set(Column::C0, QObject::tr("Pseudo"), QObject::tr("Pseudo-words answered yes (false alarms, of 20)"), true);
        set(Column::Flags, QObject::tr("Flags"), QObject::tr("What to look at in this record; hover a cell for the reasons"),
            false);
        set(Column::Finished, QObject::tr("Finished (UTC)"),
            QObject::tr("When the test was finished, in UTC, from the item log beside the results file; empty where "
                        "the log does not hold this test"),
            false);
        set(Column::Code, QObject::tr("Code"),
            QObject::tr("The code the test was started with: the form; from the item log, empty where it does not "
                        "hold this test"),
            true);
        set(Column::Attempt, QObject::tr("Attempt"),
            QObject::tr("Which attempt of this name in its file this record is, when the name comes more than once "
                        "(names compared without blanks at either end and without case)"),
            true);
        // Every score in the table, Raw and Adjusted included, goes to the column scoreColumn
        // gives it; these are the only entries with a score set, and Raw and Adjusted are filled
        // nowhere else.
        for (const results::ScoreInfo& s : results::scoreTable()) {
            const reports::ScoreHeading heading = reports::scoreHeading(s.score);
            c[static_cast<std::size_t>(scoreColumn(s.score))] = {heading.name, heading.tooltip, true, s.score};
        }
        return c;
    }();
    return info[static_cast<std::size_t>(column)];
}

}  // namespace qvox::workbench
