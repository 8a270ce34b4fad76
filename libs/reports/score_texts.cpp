/*
 * Holds the fixed texts a teacher reads about results, and the helpers that format numbers and
 * formulas for the window and the PDFs. One table of flags, in a fixed order, feeds knownFlags,
 * flagWords and flagExplanations, so all three list the flags in the same order. Its strings are
 * marked with QT_TRANSLATE_NOOP and passed through QObject::tr when they are read. Score headings
 * pair a score's name from the score table with a tooltip sentence built once. The remaining
 * helpers convert band names, optional numbers and ASCII formulas into display text.
 */
#include "reports/score_texts.h"

#include <QObject>
#include <array>
#include <stdexcept>
#include <vector>

#include "engine/bands.h"
#include "engine/scoring.h"
#include "results/number_text.h"
#include "results/record.h"

namespace qvox::reports {

namespace {

// One flag bit, with its short word and its full sentence; the sentence begins with the word so it
// reads on its own.
struct FlagText {
    unsigned flag;
    const char* word;
    const char* explanation;
};

const std::array<FlagText, 5>& flagTexts() {
    // The array is a function-local static, built once on first use; its order is the order every
    // flag list follows.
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
    // The bits are copied from the flag table, so adding a row there adds a known flag with no
    // other change.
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

ScoreHeading scoreHeading(results::Score score) {
    using results::Score;
    // Tooltips are indexed by the score's enum value and translated only once, on the first call.
    // The check below throws when any slot below kScoreCount was left without a sentence, so a new
    // score without its text fails on first use.
    static const std::array<QString, results::kScoreCount> tooltips = [] {
        std::array<QString, results::kScoreCount> t;
        const auto set = [&t](Score s, const QString& text) { t[static_cast<std::size_t>(s)] = text; };
        set(Score::Raw, QObject::tr("The raw score as stored: yes answers to real words (each band up to 20) times 50"));
        set(Score::Adjusted, QObject::tr("The adjusted score as stored: each band's yes answers less the "
                                         "pseudo-words answered yes, never below 0, times 50"));
        set(Score::Hits, QObject::tr("Yes answers to real words, all bands"));
        set(Score::FalseAlarms, QObject::tr("Yes answers to pseudo-words"));
        set(Score::H, QObject::tr("Hit rate: the share of real words answered yes"));
        set(Score::F, QObject::tr("False-alarm rate: the share of pseudo-words answered yes"));
        set(Score::HMinusF, QObject::tr("Hit rate less false-alarm rate"));
        set(Score::Cfg, QObject::tr("Correction for guessing: (h − f) / (1 − f); undefined when f is 1"));
        set(Score::DeltaM, QObject::tr("Meara's Δm; undefined when f is 1 or h is 0"));
        set(Score::Isdt, QObject::tr("Huibregtse, Admiraal and Meara's I_SDT; undefined unless h ≥ f and h > 0"));
        set(Score::CorrectAv, QObject::tr("Averaged percent correct: 50 (h + 1 − f)"));
        for (const QString& text : t)
            if (text.isEmpty()) throw std::logic_error("a score without its sentence");
        return t;
    }();
    const std::string_view name = results::scoreInfo(score).name;
    return {QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), tooltips[static_cast<std::size_t>(score)]};
}

QString bandName(int level) {
    // The level indexes kBandNames directly with no range check, so it must lie within that table.
    const std::string_view name = kBandNames[static_cast<std::size_t>(level)];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString numberText(const std::optional<double>& value, int decimals, const QString& undefined) {
    if (!value) return undefined;
    // With no decimals the value is cast to an integer, which cuts toward zero: 12.7 shows as
    // "12".
    if (decimals == 0) return QString::number(static_cast<qint64>(*value));
    return QString::fromStdString(results::fixedText(*value, decimals));
}

QString scoreCellText(const results::ScoreInfo& info, const Scores& counted, std::int32_t storedRaw,
                  std::int32_t storedAdjusted, const QString& undefined) {
    const std::string text = results::scoreText(info, counted, storedRaw, storedAdjusted);
    // An empty text from results::scoreText means the score is undefined for this record.
    return text.empty() ? undefined : QString::fromStdString(text);
}

QString typeset(const std::string& formula) {
    QString text = QString::fromStdString(formula);
    // The spaces around x and - are part of the match, so "a-b" or "max" stay as they are while "h
    // - f" becomes "h − f".
    text.replace(QStringLiteral(" x "), QStringLiteral(" × "));
    text.replace(QStringLiteral(" - "), QStringLiteral(" − "));
    text.replace(QStringLiteral(">="), QStringLiteral("≥"));
    text.replace(QStringLiteral("<="), QStringLiteral("≤"));
    return text;
}

}  // namespace qvox::reports
