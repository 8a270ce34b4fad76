// The scores' headings and the sentences a teacher reads about them, band
// names, numbers as the window and the reports show them, and the flags as
// words.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "results/score_table.h"

namespace qvox::reports {

// A score as every table and report names it, and the sentence that says
// what it is (a column's tooltip, the taker report's third column).
struct ScoreHeading {
    QString name;
    QString tooltip;
};
ScoreHeading scoreHeading(results::Score score);

// A level's band as every table and chart names it: "pseudo", "6k".."10k".
QString bandName(int level);

// A number as the window and the reports show it, with decimals as the
// score table gives them (0: a whole number); an undefined one as undefined.
QString numberText(const std::optional<double>& value, int decimals, const QString& undefined = QStringLiteral("–"));

// A record's score as the CSV writes it (results::scoreText); an undefined
// one as undefined.
QString scoreCellText(const results::ScoreInfo& info, const Scores& counted, std::int32_t storedRaw,
                  std::int32_t storedAdjusted, const QString& undefined = QStringLiteral("–"));

// Every flag set in flags (scoring and mismatch flags), as short words and
// as the sentences that explain them.
QStringList flagWords(unsigned flags);
QStringList flagExplanations(unsigned flags);

// The flags the window counts and explains, in their reported order.
const std::vector<unsigned>& knownFlags();

// A formula or score name of the glossary (kept in plain ASCII for the
// manual page) as the window and the PDFs set it: times, minus and the
// comparisons as their own signs, as the table's headers have them.
QString typeset(const std::string& formula);

}  // namespace qvox::reports
