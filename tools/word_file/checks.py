"""The checks run on the finished list before it is written. They look at the
result from scratch rather than trusting how it was made."""

from __future__ import annotations

from .bands import easier_base
from .lists import ABBREVIATIONS, CONTRACTION_PARTS, IRREGULAR, KNOWN_STRINGS, NOT_PLURALS, \
    TABOO_PARTS_PSEUDO, is_taboo
from .pseudo import near_profanity, word_plus_suffix
from .ranking import base_candidates, has_own_plural, is_plain
from .settings import BANDS, INNER_WORD, ITEM_WIDTH, LEVEL_ORDER, LINES, MAX_LEN, \
    MIN_LEN, PSEUDO_SUFFIXES, TYPICAL
from .second_ranking import TOO_FAR, SecondRanking, band_medians
from .similarity import edit_distance
from .spelling import SpellingModel
from .stats import band_table

# How far apart, in standard deviations of the band's real words, the mean
# length and mean bigram log-frequency of its pseudo-words may be.
MATCH_SD = 0.2

LEVEL_DIGITS = {str(level) for level in LEVEL_ORDER}

# How far each band's median must lie beyond the easier band's: in SUBTLEX-US
# ranks, and in SCOWL level classes (the interpolated median of classes
# 1, 2, 3 ... for levels 10, 20, 35 ...).
MARGIN_RANKS = 500
MARGIN_CLASSES = 0.02
# How far apart, in percentage points, a language's cognate shares of the
# five bands may be.
COGNATE_SPREAD = 5.0


class Checks:
    def __init__(self) -> None:
        self.results: list[tuple[bool, str]] = []

    def check(self, ok: bool, text: str) -> None:
        self.results.append((bool(ok), text))

    def passed(self) -> bool:
        return all(ok for ok, _ in self.results)

    def report(self) -> bool:
        for ok, text in self.results:
            print(f"  [{'PASS' if ok else 'FAIL'}] {text}")
        return self.passed()


def items_of(lines: list[str]) -> list[str]:
    return [line[i:i + ITEM_WIDTH] for line in lines
            for i in range(0, len(LEVEL_ORDER) * ITEM_WIDTH, ITEM_WIDTH)]


def check_format(c: Checks, lines: list[str]) -> None:
    """The layout the test program reads: lines, items, levels, line ends."""
    width = len(LEVEL_ORDER) * ITEM_WIDTH
    text = "".join(line + "\r\n" for line in lines)
    c.check(len(lines) == LINES, f"file has {len(lines)} lines (want {LINES})")
    c.check(all(len(line) == width for line in lines),
            "every line is exactly 90 characters")
    c.check(text.count("\r\n") == LINES and text.count("\n") == LINES
            and text.count("\r") == LINES and text.endswith("\r\n"),
            "every line, the last too, ends in CR LF and there are no other breaks")
    c.check(text.isascii(), "the file is plain ASCII")
    items = items_of(lines)
    c.check(all(item[:1] in LEVEL_DIGITS and item[1:].rstrip(" ").isalpha()
                and " " not in item[1:].rstrip(" ") and item[-1:] == " " for item in items),
            "every item is a level digit, a word of letters, then blanks to 15")
    c.check(all([line[i:i + 1] for i in range(0, width, ITEM_WIDTH)] ==
                [str(level) for level in LEVEL_ORDER] for line in lines),
            f"every line holds levels {' '.join(map(str, LEVEL_ORDER))} in that order")
    words = [item[1:].rstrip(" ") for item in items]
    c.check(len(set(words)) == len(words), "no word or pseudo-word appears twice")
    c.check(all(is_plain(w) and MIN_LEN <= len(w) <= MAX_LEN for w in words),
            f"every word is {MIN_LEN}..{MAX_LEN} lower-case letters a-z")


def check_bands(c: Checks, picks, ranking) -> None:
    rank_of = {w: i + 1 for i, (w, _) in enumerate(ranking)}
    for level, (first, last) in BANDS.items():
        band = [w for _, w in picks[level]]
        ranks = [rank_of.get(w, 0) for w in band]
        c.check(len(band) == LINES and all(first <= r <= last for r in ranks),
                f"level {level} ({level + 5}k): {len(band)} words, ranks "
                f"{min(ranks)}..{max(ranks)} inside {first}..{last}")
        spread = sum(1 for r in ranks if r <= (first + last) // 2)
        c.check(40 <= spread <= 80,
                f"level {level}: {spread} of 120 words in the band's upper half "
                f"(spread over the band, not its top)")


def check_real_words(c: Checks, picks, ranking, am_lower, br_lower, names,
                     clippings) -> None:
    real = [w for level in BANDS for _, w in picks[level]]
    c.check(all(w in am_lower and w in br_lower for w in real),
            "every real word is a lower-case entry of both american-english and british-english")
    rank_of_word = {w: i for i, (w, _) in enumerate(ranking)}
    inflected = []
    for w in real:
        for ending, base in base_candidates(w):
            if base in rank_of_word and rank_of_word[base] < rank_of_word[w] \
                    and w not in NOT_PLURALS \
                    and (ending in ("s", "es") or not has_own_plural(w, am_lower | br_lower)):
                inflected.append(f"{w}<{base}")
        if IRREGULAR.get(w) in rank_of_word:
            inflected.append(f"{w}<{IRREGULAR[w]}")
    c.check(not inflected, "no real word is an inflected form (-s, -es, -ed, -d, -ing, -er, "
            "-est, -ly, irregular) of a higher-ranked base, nouns with their own plural "
            "aside" + (f": {inflected}" if inflected else ""))
    rank_of = {w: i + 1 for i, (w, _) in enumerate(ranking)}
    easier = [f"{w}<{easier_base(w, BANDS[level][0], rank_of)}" for level in BANDS
              for _, w in picks[level] if easier_base(w, BANDS[level][0], rank_of)]
    c.check(not easier, "no real word is a form (-ably/-ibly, -ing, -ed, -er, -ly, -ness, "
            "plural, irregular) of a base ranked in an easier band or the top 5,000"
            + (f": {easier}" if easier else ""))
    capitalised = sorted(set(real) & names)
    c.check(not capitalised, "no real word is mostly capitalised in SUBTLEX-US and listed "
            "capitalised in the dictionaries (no names)"
            + (f": {capitalised}" if capitalised else ""))
    clipped = [f"{w} ({clippings.source(w)})" for w in real if clippings.source(w)]
    c.check(not clipped and not [w for w in real if w in CONTRACTION_PARTS],
            "no real word is a clipping, an abbreviation or a contraction piece"
            + (f": {clipped}" if clipped else ""))
    c.check(not [w for w in real if is_taboo(w)], "no real word is on the taboo list")


def check_second_ranking(c: Checks, picks, second: SecondRanking) -> None:
    """Item 2: every word agrees with the second ranking; the medians fall."""
    far = [f"{w} ({rank}, level {second.level(w)})" for level in BANDS
           for rank, w in picks[level] if not second.agrees(w, rank)]
    c.check(not far, f"no real word is {TOO_FAR} bands or more from where its SCOWL size "
            "level puts it" + (f": {far}" if far else ""))
    medians = band_medians(picks, second)
    for level in list(BANDS)[1:]:
        (rank_before, class_before), (rank, klass) = medians[level - 1], medians[level]
        c.check(rank - rank_before >= MARGIN_RANKS and klass - class_before >= MARGIN_CLASSES,
                f"level {level}: median SUBTLEX-US rank {rank} and SCOWL class {klass:.3f}, "
                f"beyond level {level - 1}'s {rank_before} and {class_before:.3f} by at "
                f"least {MARGIN_RANKS} and {MARGIN_CLASSES}")


def cognate_shares(picks, cognates, languages) -> dict[str, dict[int, float]]:
    """Per language and band: the percentage of the band's words that are
    cognates in that language."""
    return {language: {level: 100.0 * sum(language in cognates(w) for _, w in picks[level])
                       / len(picks[level]) for level in BANDS} for language in languages}


def check_cognates(c: Checks, picks, cognates, languages) -> None:
    """Item 3: every language's cognate share about equal across the bands."""
    for language, shares in cognate_shares(picks, cognates, languages).items():
        spread = max(shares.values()) - min(shares.values())
        c.check(spread <= COGNATE_SPREAD,
                f"cognates in {language}: " + " ".join(f"{shares[level]:.1f}%"
                                                       for level in BANDS)
                + f" of the bands' words, {spread:.1f} points apart (at most {COGNATE_SPREAD})")


def check_foreign(c: Checks, pseudo_by_band, known) -> None:
    """Item 1: no pseudo-word is a word a learner knows from home."""
    pseudo = [w for level in sorted(pseudo_by_band) for w in pseudo_by_band[level]]
    for language, words in known.foreign.items():
        hits = [w for w in pseudo if w in words]
        c.check(not hits, f"no pseudo-word is a word of {language}"
                + (f": {hits}" if hits else ""))


def check_pseudo_words(c: Checks, pseudo_by_band, picks, forbidden_sets, known,
                       model_words, bigrams) -> None:
    real = [w for level in BANDS for _, w in picks[level]]
    pseudo = [w for level in sorted(pseudo_by_band) for w in pseudo_by_band[level]]
    lexicon, common = known.lexicon, known.common
    for name, words_set in forbidden_sets.items():
        hits = [w for w in pseudo if w in words_set]
        c.check(not hits, f"no pseudo-word is a word of {name}" + (f": {hits}" if hits else ""))
    named = [w for w in pseudo if w in known.names]
    c.check(not named, "no pseudo-word is a first name of the npm name data sets"
            + (f": {named}" if named else ""))
    short = [w for w in pseudo if w in ABBREVIATIONS or w in KNOWN_STRINGS]
    c.check(not short, "no pseudo-word is an abbreviation or a known string of the tool's lists"
            + (f": {short}" if short else ""))
    rude = [(w, near_profanity(w, known.profanity)) for w in pseudo
            if near_profanity(w, known.profanity)]
    c.check(not rude, "no pseudo-word is one letter from a word of the profanity list"
            + (f": {rude}" if rude else ""))
    suffixed = [(w, word_plus_suffix(w, lexicon)) for w in pseudo if word_plus_suffix(w, lexicon)]
    c.check(not suffixed, "no pseudo-word is a listed word plus a common suffix "
            f"({', '.join(PSEUDO_SUFFIXES)})" + (f": {suffixed}" if suffixed else ""))
    model = SpellingModel(model_words)
    c.check(all(model.legal(w) for w in pseudo),
            "every pseudo-word uses only letter trigrams found in real English words")
    c.check(all(model.typical(w) for w in pseudo if len(w) > 5),
            f"every pseudo-word of 6 letters or more starts and ends with three "
            f"letters that start and end at least {TYPICAL} real words")
    c.check(all(set(w) & set("aeiouy") for w in pseudo), "every pseudo-word has a vowel")
    c.check(not [w for w in pseudo if w.endswith(("ing", "ed", "ly"))
                 or (w.endswith("s") and not w.endswith("ss"))],
            "no pseudo-word ends like an inflected form (-s, -ed, -ing, -ly)")
    c.check(not [w for w in pseudo if any(p in w for p in TABOO_PARTS_PSEUDO)],
            "no pseudo-word contains an offensive letter sequence")
    slips = [(w, common.near(w)) for w in pseudo if common.near(w)]
    c.check(not slips, "no pseudo-word of 5..6 letters is 1 edit, nor one of 7 or more 2 "
            "edits, from a common word (SUBTLEX-US count 20 or more)"
            + (f": {slips}" if slips else ""))
    holds = [(w, common.inside(w)) for w in pseudo if common.inside(w)]
    c.check(not holds, f"no pseudo-word contains a common word of {INNER_WORD} letters or more"
            + (f": {holds}" if holds else ""))
    cut = [(w, common.truncated(w)) for w in pseudo if common.truncated(w)]
    c.check(not cut, "no pseudo-word of 4 letters or more is the start or end of a common "
            "word at most twice as long" + (f": {cut}" if cut else ""))
    close = [(a, b) for i, a in enumerate(pseudo) for b in pseudo[i + 1:] if edit_distance(a, b) < 3]
    c.check(not close, "no two pseudo-words differ in fewer than 3 letters")
    real_lengths, pseudo_lengths = sorted(map(len, real)), sorted(map(len, pseudo))
    mean_r, mean_p = sum(real_lengths) / len(real), sum(pseudo_lengths) / len(pseudo)
    med_r, med_p = real_lengths[len(real) // 2], pseudo_lengths[len(pseudo) // 2]
    c.check(abs(mean_r - mean_p) < 0.5 and med_r == med_p,
            f"lengths: real mean {mean_r:.2f} median {med_r}, pseudo mean {mean_p:.2f} "
            f"median {med_p}, range real {real_lengths[0]}..{real_lengths[-1]} "
            f"pseudo {pseudo_lengths[0]}..{pseudo_lengths[-1]}")
    real_by_band = {level: [w for _, w in picks[level]] for level in BANDS}
    for level, name, r, p, sd, diff in band_table(real_by_band, pseudo_by_band, bigrams):
        c.check(abs(diff) < MATCH_SD,
                f"level {level}: {name} of its pseudo-words {p:.2f}, of its real words {r:.2f} "
                f"(SD {sd:.2f}): {diff:+.2f} SD apart (within {MATCH_SD})")


def run_checks(lines, picks, pseudo_by_band, ranking, am_lower, br_lower, names, clippings,
               forbidden_sets, known, model_words, bigrams, second, cognates,
               cognate_languages) -> Checks:
    c = Checks()
    check_format(c, lines)
    check_bands(c, picks, ranking)
    check_second_ranking(c, picks, second)
    check_real_words(c, picks, ranking, am_lower, br_lower, names, clippings)
    check_cognates(c, picks, cognates, cognate_languages)
    check_pseudo_words(c, pseudo_by_band, picks, forbidden_sets, known, model_words, bigrams)
    check_foreign(c, pseudo_by_band, known)
    return c
