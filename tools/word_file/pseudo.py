"""Makes the pseudo-words and says what is wrong with a candidate."""

from __future__ import annotations

from .lists import TABOO_PARTS_PSEUDO
from .ranking import is_plain
from .settings import LINES, MAX_LEN, MIN_LEN, PSEUDO_SUFFIXES, BuildError
from .similarity import CommonWords, edit_distance
from .splitmix import SplitMix64
from .spelling import SpellingModel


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



def pseudo_problem(word: str, lexicon: set[str], common: CommonWords,
                   model: SpellingModel) -> str | None:
    if not (MIN_LEN <= len(word) <= MAX_LEN and is_plain(word)):
        return "length or letters"
    if word in lexicon:
        return "is a word"
    if not model.legal(word):
        return "letter sequence not found in English words"
    if len(word) > 5 and not model.typical(word):
        return "rare start or end"
    if any(part in word for part in TABOO_PARTS_PSEUDO):
        return "looks offensive"
    # Real words are base forms, so an inflected look would give the answer away.
    if word.endswith(("ing", "ed", "ly")) or (word.endswith("s") and not word.endswith("ss")):
        return "looks inflected"
    hit = word_plus_suffix(word, lexicon)
    if hit:
        return "is " + hit
    # Holding a whole common word makes a string read as a compound or a
    # derivation of it (nightful) rather than as a word of its own.
    inner = common.inside(word)
    if inner:
        return "holds " + inner
    # The start or end of a word (influ, rology) reads as a word cut short.
    whole = common.truncated(word)
    if whole:
        return "cut from " + whole
    near = common.near(word)
    if near:
        return "too close to " + near
    return None


def make_pseudo_words(real_words: list[str], templates: list[str], lexicon: set[str],
                      common: CommonWords, rng: SplitMix64) -> list[str]:
    model = SpellingModel(templates)
    # One pseudo-word for every fifth real word, in length order, so the
    # lengths follow the real words' distribution.
    lengths = sorted(len(w) for w in real_words)
    targets = [lengths[i * 5 + 2] for i in range(LINES)]
    made: list[str] = []
    for length in targets:
        for _ in range(1000000):
            word = model.syllable(rng) if length <= 5 else model.make(rng, MAX_LEN)
            if len(word) != length or any(edit_distance(word, other) < 3 for other in made):
                continue
            if pseudo_problem(word, lexicon, common, model):
                continue
            made.append(word)
            break
        else:
            raise BuildError(f"could not make a pseudo-word of {length} letters")
    return made


