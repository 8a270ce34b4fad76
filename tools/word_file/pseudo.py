"""Makes the pseudo-words and says what is wrong with a candidate."""

from __future__ import annotations

from collections import Counter
from dataclasses import dataclass, field

from .lists import ABBREVIATIONS, KNOWN_STRINGS, TABOO_PARTS_PSEUDO
from .ranking import is_plain
from .settings import BANDS, LINES, MAX_LEN, MIN_LEN, PSEUDO_SUFFIXES, BuildError
from .similarity import CommonWords, edit_distance, within
from .splitmix import SplitMix64
from .spelling import SpellingModel
from .stats import Bigrams
from .syllables import SyllableModel

PER_BAND = LINES // len(BANDS)
# Candidates of a real word's shape gathered before the one whose letter
# pairs are as common as the real word's is taken, and fills tried for them.
CANDIDATES = 40
FILLS = 4000
# Of a word of two syllables or more, each part is kept with this chance:
# the pseudo-word keeps the real word's rhythm (phantom, phindom) instead of
# joining syllables of unrelated words. One-syllable words change whole.
KEEP_PERCENT = 50
# A pseudo-word this close to the word it was made from reads as its misspelling.
FROM_TARGET = 3


@dataclass
class Known:
    """Everything a pseudo-word must not be, be near or hold."""
    lexicon: set[str]
    common: CommonWords
    names: set[str] = field(default_factory=set)
    profanity: list[str] = field(default_factory=list)
    # Words of the lexicon found only in the largest lists, told apart so
    # that the build can say how many candidates those lists alone caught.
    largest_only: set[str] = field(default_factory=set)
    # The words of the languages learners speak at home, by language.
    foreign: dict[str, set[str]] = field(default_factory=dict)

    def foreign_language(self, word: str) -> str | None:
        """The first language, in the order given, that has this word."""
        return next((name for name, words in self.foreign.items() if word in words), None)


def word_plus_suffix(word: str, lexicon: set[str]) -> str | None:
    """The lexicon word that, with a common suffix, spells this word."""
    for suffix in PSEUDO_SUFFIXES:
        if not word.endswith(suffix) or len(word) == len(suffix):
            continue
        stem = word[: -len(suffix)]
        bases = {stem, stem + "e"}
        if stem.endswith("i"):
            bases.add(stem[:-1] + "y")
        if len(stem) >= 2 and stem[-1] == stem[-2]:
            bases.add(stem[:-1])
        for base in sorted(bases):
            if base in lexicon:
                return base + "+" + suffix
    return None


def near_profanity(word: str, profanity: list[str]) -> str | None:
    """A profanity one letter away (changed, added or dropped): fock reads
    as the word it is one letter from."""
    for bad in profanity:
        if within(word, bad, 1):
            return bad
    return None


def quick_problem(word: str, known: Known, model: SpellingModel) -> str | None:
    """The checks that cost a set look-up or a short scan each."""
    if not (MIN_LEN <= len(word) <= MAX_LEN and is_plain(word)):
        return "length or letters"
    if word in known.largest_only:
        return "is a word of the largest dictionary lists only"
    if word in known.lexicon:
        return "is a word"
    if word in known.names:
        return "is a first name"
    language = known.foreign_language(word)
    if language:
        return "is a word of " + language
    if word in ABBREVIATIONS:
        return "is an abbreviation"
    if word in KNOWN_STRINGS:
        return "is a name, brand or abbreviation the tool lists"
    if not model.legal(word):
        return "letter sequence not found in English words"
    if len(word) > 5 and not model.typical(word):
        return "rare start or end"
    if any(part in word for part in TABOO_PARTS_PSEUDO):
        return "looks offensive"
    bad = near_profanity(word, known.profanity)
    if bad:
        return "one letter from " + bad
    # Real words are base forms, so an inflected look would give the answer away.
    if word.endswith(("ing", "ed", "ly")) or (word.endswith("s") and not word.endswith("ss")):
        return "looks inflected"
    hit = word_plus_suffix(word, known.lexicon)
    if hit:
        return "is " + hit
    return None


def pseudo_problem(word: str, known: Known, model: SpellingModel) -> str | None:
    problem = quick_problem(word, known, model)
    if problem:
        return problem
    # Holding a whole common word makes a string read as a compound or a
    # derivation of it (nightful) rather than as a word of its own.
    inner = known.common.inside(word)
    if inner:
        return "holds " + inner
    # The start or end of a word (influ, rology) reads as a word cut short.
    whole = known.common.truncated(word)
    if whole:
        return "cut from " + whole
    near = known.common.near(word)
    if near:
        return "too close to " + near
    return None


def problem_kind(problem: str) -> str:
    """The problem without the word it names (holds night: holds a common word)."""
    for prefix, kind in (("one letter from", "one letter from a profanity"),
                         ("holds", "holds a common word"), ("cut from", "cut from a common word"),
                         ("too close to", "too close to a common word")):
        if problem.startswith(prefix):
            return kind
    return "is a word plus a suffix" if "+" in problem else problem


class PseudoMaker:
    """Makes each pseudo-word from one real word: the real word's syllable
    template filled with other words' parts, and of the candidates the one
    whose letter pairs are as common as the real word's."""

    def __init__(self, model_words: list[str], known: Known, bigrams: Bigrams,
                 rng: SplitMix64) -> None:
        self.syllables = SyllableModel(model_words)
        self.spelling = SpellingModel(model_words)
        self.known, self.bigrams, self.rng = known, bigrams, rng
        self.made: list[str] = []
        self.rejected: Counter = Counter()   # candidates by the first problem found

    def problem(self, word: str, thorough: bool) -> str | None:
        check = pseudo_problem if thorough else quick_problem
        problem = check(word, self.known, self.spelling)
        if problem:
            self.rejected[problem_kind(problem)] += 1
        return problem

    def usable(self, word: str) -> bool:
        return (word not in self.made and self.problem(word, thorough=False) is None
                and all(edit_distance(word, other) >= 3 for other in self.made))

    def match(self, target: str, goal: float) -> str | None:
        """A pseudo-word of the target's shape whose bigram log-frequency is
        as close to goal as the candidates allow."""
        template = self.syllables.template(target)
        if not template:
            return None
        keep = KEEP_PERCENT if len(template) > 1 else 0
        pool: set[str] = set()
        for _ in range(FILLS):
            word = self.syllables.fill(template, self.rng, keep)
            if word and word not in pool and edit_distance(word, target) >= FROM_TARGET \
                    and self.usable(word):
                pool.add(word)
                if len(pool) == CANDIDATES:
                    break
        for word in sorted(pool, key=lambda w: (abs(self.bigrams.log_frequency(w) - goal), w)):
            if self.problem(word, thorough=True) is None:
                self.made.append(word)
                return word
        return None


def make_pseudo_words(real: dict[int, list[str]], model_words: list[str], known: Known,
                      bigrams: Bigrams, rng: SplitMix64) -> tuple[dict[int, list[str]], Counter]:
    """PER_BAND pseudo-words for each band, one for every fifth of its words
    in length order, so each band's pseudo-words follow its lengths; and how
    many candidates each problem turned down."""
    maker = PseudoMaker(model_words, known, bigrams, rng)
    made: dict[int, list[str]] = {}
    for level in sorted(real):
        words = sorted(real[level], key=lambda w: (len(w), w))
        group_size = len(words) // PER_BAND
        made[level] = []
        band_mean = sum(map(bigrams.log_frequency, words)) / len(words)
        for i in range(PER_BAND):
            # Aim each one where it brings the band's pseudo-words so far to
            # the real words' mean, so small leanings do not add up.
            goal = band_mean * (i + 1) - sum(map(bigrams.log_frequency, made[level]))
            group = words[i * group_size:(i + 1) * group_size]
            middle = len(group) // 2
            # The middle word first, then its neighbours outwards.
            order = sorted(range(len(group)), key=lambda k: (abs(k - middle), k))
            for k in order:
                word = maker.match(group[k], goal)
                if word:
                    made[level].append(word)
                    break
            else:
                raise BuildError(f"could not make a pseudo-word like any of {group} "
                                 f"(level {level})")
    return made, maker.rejected
