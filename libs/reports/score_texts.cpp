#include "reports/score_texts.h"

#include <QObject>
#include <array>
#include <stdexcept>
#include <vector>

#include "engine/bands.h"
#include "engine/scoring.h"
#include "results/number_text.h"
#include "results/record.h"

namespace qvox::workbench {

namespace {

struct FlagText {
    unsigned flag;
    const char* word;
    const char* explanation;
};

const std::array<FlagText, 5>& flagTexts() {
    static const std::array<FlagText, 5> texts{{
        {kFlagOver20, QT_TRANSLATE_NOOP("Flags", "over 20"),
         QT_TRANSLATE_NOOP("Flags",
                           "over 20: a count is above 20, so the form held more than 20 items of one "
                           "kind; the scores do not compare with a standard form.")},
        {kFlagFalseAlarmsHigh, QT_TRANSLATE_NOOP("Flags", "many false alarms"),
         QT_TRANSLATE_NOOP("Flags",
                           "many false alarms: 5 or more pseudo-words were answered yes; the taker "
                           "claims words that do not exist, and the raw score overstates.")},
        {kFlagNoDiscrimination, QT_TRANSLATE_NOOP("Flags", "no discrimination"),
         QT_TRANSLATE_NOOP("Flags",
                           "no discrimination: real words were answered yes no more often than "
                           "pseudo-words (h is not above f); the test says nothing about this taker.")},
        {results::kFlagRawMismatch, QT_TRANSLATE_NOOP("Flags", "raw score mismatch"),
         QT_TRANSLATE_NOOP("Flags",
                           "raw score mismatch: the stored raw score is not the one the stored counts "
                           "give; the line was edited by hand or damaged.")},
        {results::kFlagAdjustedMismatch, QT_TRANSLATE_NOOP("Flags", "adjusted score mismatch"),
         QT_TRANSLATE_NOOP("Flags",
                           "adjusted score mismatch: the stored adjusted score is not the one the "
                           "stored counts give; the line was edited by hand or damaged.")},
    }};
    return texts;
}

}  // namespace

const std::vector<unsigned>& knownFlags() {
    static const std::vector<unsigned> flags = [] {
        std::vector<unsigned> f;
        for (const FlagText& t : flagTexts()) f.push_back(t.flag);
        return f;
    }();
    return flags;
}

QStringList flagWords(unsigned flags) {
    QStringList words;
    for (const FlagText& t : flagTexts())
        if (flags & t.flag) words << QObject::tr(t.word);
    return words;
}

QStringList flagExplanations(unsigned flags) {
    QStringList lines;
    for (const FlagText& t : flagTexts())
        if (flags & t.flag) lines << QObject::tr(t.explanation);
    return lines;
}

const ColumnInfo& columnInfo(Column column) {
    using results::Score;
    const auto score = [](Score s, const QString& tooltip) {
        const std::string_view name = results::scoreInfo(s).name;
        return ColumnInfo{QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), tooltip, true, s};
    };
    static const std::array<ColumnInfo, kColumnCount> info{{
        {QObject::tr("Class"), QObject::tr("The results file the record comes from: its folder and name"), false, {}},
        {QObject::tr("Line"), QObject::tr("The record's line number in its file"), true, {}},
        {QObject::tr("Identity"), QObject::tr("The name the taker typed"), false, {}},
        score(Score::Raw,
              QObject::tr("The raw score as stored: yes answers to real words (each band up to 20) times 50")),
        score(Score::Adjusted, QObject::tr("The adjusted score as stored: each band's yes answers less the "
                                           "pseudo-words answered yes, never below 0, times 50")),
        {QObject::tr("Word list"), QObject::tr("The label of the word list the test used"), false, {}},
        {bandName(1), QObject::tr("Yes answers to words of the %1 band (of 20)").arg(bandName(1)), true, {}},
        {bandName(2), QObject::tr("Yes answers to words of the %1 band (of 20)").arg(bandName(2)), true, {}},
        {bandName(3), QObject::tr("Yes answers to words of the %1 band (of 20)").arg(bandName(3)), true, {}},
        {bandName(4), QObject::tr("Yes answers to words of the %1 band (of 20)").arg(bandName(4)), true, {}},
        {bandName(5), QObject::tr("Yes answers to words of the %1 band (of 20)").arg(bandName(5)), true, {}},
        {QObject::tr("Pseudo"), QObject::tr("Pseudo-words answered yes (false alarms, of 20)"), true, {}},
        score(Score::Hits, QObject::tr("Yes answers to real words, all bands")),
        score(Score::FalseAlarms, QObject::tr("Yes answers to pseudo-words")),
        score(Score::H, QObject::tr("Hit rate: the share of real words answered yes")),
        score(Score::F, QObject::tr("False-alarm rate: the share of pseudo-words answered yes")),
        score(Score::HMinusF, QObject::tr("Hit rate less false-alarm rate")),
        score(Score::Cfg, QObject::tr("Correction for guessing: (h − f) / (1 − f); undefined when f is 1")),
        score(Score::DeltaM, QObject::tr("Meara's Δm; undefined when f is 1 or h is 0")),
        score(Score::Isdt, QObject::tr("Huibregtse, Admiraal and Meara's I_SDT; undefined unless h ≥ f and h > 0")),
        score(Score::CorrectAv, QObject::tr("Averaged percent correct: 50 (h + 1 − f)")),
        score(Score::DPrime, QObject::tr("Sensitivity d′ = z(H) − z(F), with the log-linear correction (Hautus 1995)")),
        score(Score::Criterion, QObject::tr("Criterion c = −(z(H) + z(F)) / 2, log-linear rates; below 0 leans to yes")),
        score(Score::APrime, QObject::tr("Grier's non-parametric sensitivity A′ (0.5 chance, 1 perfect)")),
        score(Score::BDoublePrime, QObject::tr("Grier's non-parametric bias B″ (below 0 leans to yes)")),
        {QObject::tr("Flags"), QObject::tr("What to look at in this record; hover a cell for the reasons"), false, {}},
        {QObject::tr("Finished (UTC)"),
         QObject::tr("When the test was finished, in UTC, from the item log beside the results file; empty where "
                     "the log does not hold this test"),
         false, {}},
        {QObject::tr("Code"),
         QObject::tr("The code the test was started with: the form; from the item log, empty where it does not "
                     "hold this test"),
         true, {}},
        {QObject::tr("Attempt"),
         QObject::tr("Which attempt of this name in its file this record is, when the name comes more than once "
                     "(names compared without blanks at either end and without case)"),
         true, {}},
    }};
    return info[static_cast<std::size_t>(column)];
}

Column scoreColumn(results::Score score) {
    for (int c = 0; c < kColumnCount; ++c)
        if (columnInfo(static_cast<Column>(c)).score == score) return static_cast<Column>(c);
    throw std::logic_error("a score without a column");
}

QString bandName(int level) {
    const std::string_view name = kBandNames[static_cast<std::size_t>(level)];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString numberText(const std::optional<double>& value, int decimals, const QString& undefined) {
    if (!value) return undefined;
    if (decimals == 0) return QString::number(static_cast<qint64>(*value));
    return QString::fromStdString(results::fixedText(*value, decimals));
}

QString scoreCellText(const results::ScoreInfo& info, const Scores& counted, std::int32_t storedRaw,
                  std::int32_t storedAdjusted, const QString& undefined) {
    const std::string text = results::scoreText(info, counted, storedRaw, storedAdjusted);
    return text.empty() ? undefined : QString::fromStdString(text);
}

QString typeset(const std::string& formula) {
    QString text = QString::fromStdString(formula);
    text.replace(QStringLiteral(" x "), QStringLiteral(" × "));
    text.replace(QStringLiteral(" - "), QStringLiteral(" − "));
    text.replace(QStringLiteral(">="), QStringLiteral("≥"));
    text.replace(QStringLiteral("<="), QStringLiteral("≤"));
    return text;
}

}  // namespace qvox::workbench
