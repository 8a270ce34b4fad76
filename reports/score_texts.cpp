/*
 * Holds the fixed texts the workbench shows for records. One table pairs each flag bit with a
 * short word and a sentence explaining it; another gives each column its header, its tooltip and
 * whether it is numeric. flagWords and flagExplanations walk the flag table in its order, so for
 * any flag set the words and sentences line up one to one, and knownFlags gives that same order.
 * The summary-score helpers map a summary-score index onto the column table, so a score's name is
 * always its column header.
 */
#include "reports/score_texts.h"

#include <QObject>
#include <array>
#include <vector>

#include "engine/scoring.h"
#include "results/record.h"

namespace qvox::workbench {

namespace {

// One flag bit with its untranslated texts: the macros only mark them, and they are translated
// when read.
struct FlagText {
    unsigned flag;
    const char* word;
    const char* explanation;
};

// Built on first use; the array's order is the order in which every list of flags is reported.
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
    // Derived from the flag table once, so a row added there appears here in the same place.
    static const std::vector<unsigned> flags = [] {
        std::vector<unsigned> f;
        for (const FlagText& t : flagTexts()) f.push_back(t.flag);
        return f;
    }();
    return flags;
}

QStringList flagWords(unsigned flags) {
    QStringList words;
    // Only bits the table knows yield words, and other bits are dropped. Example: the over-20 and
    // raw-mismatch bits give "over 20", "raw score mismatch".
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

// The Column value indexes this array, so the entries must stay in enum order; C1..C5 are the
// 6k..10k bands and C0 the pseudo-words. The texts are translated once, on the first call, in the
// language in force then.
const ColumnInfo& columnInfo(Column column) {
    static const std::array<ColumnInfo, kColumnCount> info{{
        {QObject::tr("File"), QObject::tr("The results file the record comes from"), false},
        {QObject::tr("Line"), QObject::tr("The record's line number in its file"), true},
        {QObject::tr("Identity"), QObject::tr("The name the taker typed"), false},
        {QObject::tr("Raw"),
         QObject::tr("The raw score as stored: yes answers to real words (each band up to 20) times 50"), true},
        {QObject::tr("Adjusted"),
         QObject::tr("The adjusted score as stored: each band's yes answers less the "
                     "pseudo-words answered yes, never below 0, times 50"),
         true},
        {QObject::tr("Word list"), QObject::tr("The label of the word list the test used"), false},
        {QObject::tr("6k"), QObject::tr("Yes answers to words of the 6k band (of 20)"), true},
        {QObject::tr("7k"), QObject::tr("Yes answers to words of the 7k band (of 20)"), true},
        {QObject::tr("8k"), QObject::tr("Yes answers to words of the 8k band (of 20)"), true},
        {QObject::tr("9k"), QObject::tr("Yes answers to words of the 9k band (of 20)"), true},
        {QObject::tr("10k"), QObject::tr("Yes answers to words of the 10k band (of 20)"), true},
        {QObject::tr("Pseudo"), QObject::tr("Pseudo-words answered yes (false alarms, of 20)"), true},
        {QObject::tr("Hits"), QObject::tr("Yes answers to real words, all bands"), true},
        {QObject::tr("False alarms"), QObject::tr("Yes answers to pseudo-words"), true},
        {QObject::tr("h"), QObject::tr("Hit rate: the share of real words answered yes"), true},
        {QObject::tr("f"), QObject::tr("False-alarm rate: the share of pseudo-words answered yes"), true},
        {QObject::tr("h − f"), QObject::tr("Hit rate less false-alarm rate"), true},
        {QObject::tr("cfg"), QObject::tr("Correction for guessing: (h − f) / (1 − f); undefined when f is 1"), true},
        {QObject::tr("Δm"), QObject::tr("Meara's Δm; undefined when f is 1 or h is 0"), true},
        {QObject::tr("I_SDT"), QObject::tr("Huibregtse, Admiraal and Meara's I_SDT; undefined unless h ≥ f and h > 0"),
         true},
        {QObject::tr("% correct"), QObject::tr("Averaged percent correct: 50 (h + 1 − f)"), true},
        {QObject::tr("Flags"), QObject::tr("What to look at in this record; hover a cell for the reasons"), false},
    }};
    return info[static_cast<std::size_t>(column)];
}

Column summaryScoreColumn(std::size_t k) {
    // Raw, Adjusted, Hits, False alarms, then h ... % correct.
    const int i = static_cast<int>(k);
    // Example: k = 1 gives Adjusted, k = 3 gives FalseAlarms, k = 5 gives H + 1, which is F, and k
    // = 10 gives H + 6, which is CorrectAv.
    return k < 2   ? static_cast<Column>(static_cast<int>(Column::Raw) + i)
           : k < 4 ? static_cast<Column>(static_cast<int>(Column::Hits) + i - 2)
                   : static_cast<Column>(static_cast<int>(Column::H) + i - 4);
}

QString scoreName(std::size_t summaryScore) {
    return columnInfo(summaryScoreColumn(summaryScore)).header;
}

}  // namespace qvox::workbench
