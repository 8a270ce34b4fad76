/*
 * Turns a fixed list of score explanations into the glossary: scoreGlossary holds each score's
 * display name, CSV column, plain meaning, formula, when it is undefined and its citation, and
 * glossaryText walks that list in order and prints one indented paragraph per score. The
 * paragraphs are filled by appendWrapped, a greedy word wrapper that counts the indent in its
 * width. Citation texts that several scores share are kept once, in file-local strings, and used
 * by each entry that needs them.
 */
#include "results/score_glossary.h"

namespace qvox::results {
namespace {

// Shared by h, f, h - f and cfg. It joins two works in one string, so each of those entries prints
// both in a single Source paragraph.
const std::string kYesNo =
    "Anderson, R. C., & Freebody, P. (1983). Reading comprehension and the assessment and acquisition of word "
    "knowledge. In B. Hutson (Ed.), Advances in Reading/Language Research (Vol. 2, pp. 231-256). JAI Press. "
    "Meara, P., & Buxton, B. (1987). An alternative to multiple choice vocabulary tests. Language Testing, 4(2), "
    "142-154.";

// Shared by d' and c, which both use the log-linear corrected rates.
const std::string kHautus =
    "Hautus, M. J. (1995). Corrections for extreme proportions and their biasing effects on estimated values of "
    "d'. Behavior Research Methods, Instruments, & Computers, 27(1), 46-51. Macmillan, N. A., & Creelman, C. D. "
    "(2005). Detection Theory: A User's Guide (2nd ed.). Erlbaum.";
// Shared by A' and B'', Grier's two non-parametric indexes.
const std::string kGrier =
    "Grier, J. B. (1971). Nonparametric indexes for sensitivity and bias: Computing formulas. Psychological "
    "Bulletin, 75(6), 424-429. Stanislaw, H., & Todorov, N. (1999). Calculation of signal detection theory "
    "measures. Behavior Research Methods, Instruments, & Computers, 31(1), 137-149.";

// Greedy fill: each word goes on the current line if it fits, and otherwise starts a new indented
// line. The paragraph always ends with a newline.
void appendWrapped(std::string& out, const std::string& text, std::size_t width, const std::string& indent) {
    std::size_t column = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // Splits on single spaces only. Two spaces in a row give an empty word, which still costs
        // a separating space in the output.
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The first word of a paragraph is placed without any width check. A word longer than the
        // width is never broken; it simply runs past the limit on its own line.
        if (column == 0) {
            out += indent + word;
            column = indent.size() + word.size();
        } else if (column + 1 + word.size() > width) {
            out += "\n" + indent + word;
            column = indent.size() + word.size();
        } else {
            out += " " + word;
            column += 1 + word.size();
        }
        // Skips the space that ended the word. After the last word, end equals the text's size, so
        // at moves past it and the loop stops.
        at = end + 1;
    }
    // With empty text the loop never runs, and only this newline is appended.
    out += "\n";
}

}  // namespace

// The function-local static is built once, on the first call, and the returned reference stays
// valid for the rest of the run. The order of the entries here is the order glossaryText prints
// them.
const std::vector<ScoreExplanation>& scoreGlossary() {
    static const std::vector<ScoreExplanation> glossary = {
        {"Raw", "raw",
         "About how many of the 5,000 words from the 6,000th to the 10,000th most frequent the taker says they "
         "know, taking every yes at face value.",
         "50 x (yes answers to real words, each band counted up to 20); 0 to 5000.", "",
         "This program's own score."},
        {"Adjusted", "adjusted",
         "The raw score corrected for guessing: in each band, the pseudo-words answered yes are taken off, since a "
         "taker who claims words that do not exist probably claims some real ones without knowing them.",
         "50 x the sum over the five bands of (the band's yes answers - the pseudo-words answered yes), each band "
         "never below 0; 0 to 5000.",
         "", "This program's own score."},
        {"h", "h", "Hit rate: the share of real words answered yes.",
         "real words answered yes (each band up to 20) / 100.", "", kYesNo},
        {"f", "f", "False-alarm rate: the share of pseudo-words answered yes.",
         "pseudo-words answered yes (up to 20) / 20.", "", kYesNo},
        {"h - f", "h_minus_f", "Hits less false alarms: how much more often real words were claimed than "
                               "pseudo-words.",
         "h - f.", "", kYesNo},
        {"cfg", "cfg",
         "Correction for guessing: the hit rate corrected by the false-alarm rate, as if the taker guessed yes at "
         "the false-alarm rate on words they do not know.",
         "(h - f) / (1 - f).", "when f = 1 (every pseudo-word answered yes).", kYesNo},
        {"Δm", "delta_m",
         "Meara's Δm: a stricter correction that weighs the false alarms against the hits; it can fall below 0 "
         "for a taker who claims many pseudo-words.",
         "(h - f) / (1 - f) - f / h.", "when f = 1 or h = 0.",
         "Meara, P. (1992). EFL Vocabulary Tests. Centre for Applied Language Studies, University College "
         "Swansea."},
        {"I_SDT", "isdt",
         "A correction from signal detection theory that separates knowing words from the readiness to say yes "
         "(response style).",
         "1 - (4h(1 - f) - 2(h - f)(1 + h - f)) / (4h(1 - f) - (h - f)(1 + h - f)).",
         "unless h >= f and h > 0 (and when the divisor is 0).",
         "Huibregtse, I., Admiraal, W., & Meara, P. (2002). Scores on a yes-no vocabulary test: correction for "
         "guessing and response style. Language Testing, 19(3), 227-245."},
        {"% correct", "correct_av",
         "Averaged percent correct: the mean of the percent of real words answered yes and the percent of "
         "pseudo-words answered no.",
         "50 (h + 1 - f).", "",
         "Lemhöfer, K., & Broersma, M. (2012). Introducing LexTALE: A quick and valid lexical test for advanced "
         "learners of English. Behavior Research Methods, 44(2), 325-343."},
        {"d'", "d_prime",
         "Sensitivity from signal detection theory: how far apart the taker holds real words and pseudo-words, "
         "free of the readiness to say yes. 0 is chance; about 4 and more is near perfect.",
         "z(H) - z(F), z the standard normal quantile, with the log-linear correction H = (hits + 0.5) / 101 and "
         "F = (false alarms + 0.5) / 21 (each band and the pseudo-words counted up to 20).",
         "", kHautus},
        {"c", "c",
         "The criterion from signal detection theory: the taker's readiness to say yes. Below 0 leans to yes, "
         "above 0 to no.",
         "-(z(H) + z(F)) / 2, with the log-linear rates of d'.", "", kHautus},
        {"A'", "a_prime",
         "Grier's non-parametric sensitivity: 0.5 is chance, 1 perfect, below 0.5 pseudo-words claimed more than "
         "real words.",
         "for h >= f: 1/2 + (h - f)(1 + h - f) / (4h(1 - f)); for h < f: 1/2 - (f - h)(1 + f - h) / (4f(1 - h)).",
         "when the divisor is 0 (h = f = 0 or h = f = 1).", kGrier},
        {"B''", "b_double_prime",
         "Grier's non-parametric response bias: below 0 leans to yes, above 0 to no, from -1 to 1.",
         "for h >= f: (h(1 - h) - f(1 - f)) / (h(1 - h) + f(1 - f)); for h < f: (f(1 - f) - h(1 - h)) / (f(1 - f) "
         "+ h(1 - h)).",
         "when the divisor is 0 (h and f each 0 or 1).", kGrier},
        {"SE", "se_h, se_f, se_h_minus_f",
         "A taker's binomial standard error of h, of f and of h - f (in --csv): how far a score could move by "
         "chance on another form. Most of that of h - f comes from the 20 pseudo-words.",
         "sqrt(h(1 - h) / 100), sqrt(f(1 - f) / 20), sqrt(se_h^2 + se_f^2).", "",
         "The binomial variance p(1 - p) / n of a proportion of n independent items."},
        {"KR-20", "",
         "Reliability of a test form over the takers who answered all 120 items: near 1, the form ranks takers "
         "consistently; shown with Feldt's 95% interval.",
         "k/(k - 1) x (1 - sum of p q / variance of the totals), k = 120, p the share right on each item.",
         "below 10 complete takers of one form (\"too few takers (n)\"), or when every taker has the same total.",
         "Kuder, G. F., & Richardson, M. W. (1937). The theory of the estimation of test reliability. "
         "Psychometrika, 2(3), 151-160. Feldt, L. S. (1965). The approximate sampling distribution of "
         "Kuder-Richardson reliability coefficient twenty. Psychometrika, 30(4), 357-370."},
        {"Split half", "spearman_brown",
         "The reliability of each reported score (h, h - f, cfg, delta_m, I_SDT, % correct) on a form: how well "
         "the score on the odd sets agrees with the score on the even sets, stepped up to the whole test.",
         "2r / (1 + r), r Pearson's correlation between the score on sets 1, 3, .. 19 and on sets 2, 4, .. 20, "
         "each half scored as the test is (h = hits / 50, f = false alarms / 10).",
         "below 10 complete takers of one form, or when a half's score does not vary.",
         "Spearman, C. (1910). Correlation calculated from faulty data. British Journal of Psychology, 3(3), "
         "271-295. Brown, W. (1910). Some experimental results in the correlation of mental abilities. British "
         "Journal of Psychology, 3(3), 296-322."},
    };
    return glossary;
}

std::string glossaryText(std::size_t width) {
    std::string out;
    for (const ScoreExplanation& e : scoreGlossary()) {
        // Puts a blank line between paragraphs, but not before the first or after the last.
        if (!out.empty()) out += "\n";
        // The header shows the CSV name in parentheses only when it differs from the display name
        // and is not empty. For example, "Δm (delta_m)" is printed, while "h" and "KR-20" stand
        // alone.
        out += e.name + (e.csvName.empty() || e.csvName == e.name ? "" : " (" + e.csvName + ")") + "\n";
        appendWrapped(out, e.meaning, width, "    ");
        appendWrapped(out, "Formula: " + e.formula, width, "    ");
        // An empty undefined text means the score always has a value, so this line is left out.
        // The stored texts begin with "when" or "unless" so that they read on from "Undefined".
        if (!e.undefined.empty()) appendWrapped(out, "Undefined " + e.undefined, width, "    ");
        appendWrapped(out, "Source: " + e.source, width, "    ");
    }
    return out;
}

}  // namespace qvox::results
