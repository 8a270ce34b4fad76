"""Orthographic syllables of real words (onset, nucleus, coda) and the
pseudo-words made by filling a real word's syllable template with other real
words' parts, as the published pseudo-word generators do."""

from __future__ import annotations

from collections import Counter

from .splitmix import SplitMix64

VOWEL_LETTERS = set("aeiou")
# A part has to occur in this many words before it is used: parts seen once
# or twice are mostly loans (schm, aa).
COMMON_PART = 3


def is_vowel(word: str, i: int) -> bool:
    """y is a vowel inside a word (rhythm, gym), a consonant before a vowel
    or at the start (yes, beyond)."""
    letter = word[i]
    if letter in VOWEL_LETTERS:
        return True
    return letter == "y" and i > 0 and not (i + 1 < len(word) and word[i + 1] in VOWEL_LETTERS)


def runs(word: str) -> list[str]:
    """The word cut into alternating consonant and vowel runs, starting with
    a consonant run (empty if the word starts with a vowel)."""
    parts, current, vowel = [], "", False
    for i in range(len(word)):
        here = is_vowel(word, i)
        if here != vowel:
            parts.append(current)
            current, vowel = "", here
        current += word[i]
    parts.append(current)
    if len(parts) % 2 == 0:
        parts.append("")
    return parts


def syllabify(word: str, onsets: set[str]) -> list[tuple[str, str, str]] | None:
    """Onset, nucleus and coda of every syllable. A consonant run between two
    vowels gives the next syllable the longest onset that starts some word
    (maximal onset: mon|ster, ta|ble). None if the word has no vowel."""
    parts = runs(word)
    if len(parts) < 3:
        return None
    syllables = []
    onset = parts[0]
    for k in range(1, len(parts) - 1, 2):
        nucleus, cluster = parts[k], parts[k + 1]
        if k + 2 >= len(parts):                  # the last syllable keeps its run
            syllables.append((onset, nucleus, cluster))
            break
        cut = next(i for i in range(len(cluster) + 1)
                   if cluster[i:] == "" or cluster[i:] in onsets)
        syllables.append((onset, nucleus, cluster[:cut]))
        onset = cluster[cut:]
    return syllables


def slot(kind: str, index: int, count: int) -> tuple[str, str]:
    """Where a part stands: word-initial onsets and word-final codas and
    nuclei differ from the ones inside a word (no word starts with ck)."""
    if kind == "onset":
        return kind, "initial" if index == 0 else "medial"
    return kind, "final" if index == count - 1 else "medial"


def word_onsets(words: list[str]) -> set[str]:
    counts = Counter(runs(w)[0] for w in words)
    return {onset for onset, n in counts.items() if onset and n >= COMMON_PART}


class SyllableModel:
    """Onsets, nuclei and codas of real words by slot and length, counted
    over the words, so a template filled from them spells like English."""

    def __init__(self, words: list[str]) -> None:
        self.onsets = word_onsets(words)
        counts: dict[tuple[str, str, int], Counter] = {}
        for word in words:
            syllables = syllabify(word, self.onsets)
            if not syllables:
                continue
            for index, parts in enumerate(syllables):
                for kind, part in zip(("onset", "nucleus", "coda"), parts):
                    key = (*slot(kind, index, len(syllables)), len(part))
                    counts.setdefault(key, Counter())[part] += 1
        self.parts = {key: sorted((p, n) for p, n in counter.items() if n >= COMMON_PART)
                      for key, counter in counts.items()}

    def template(self, word: str) -> list[tuple[str, str, str]] | None:
        return syllabify(word, self.onsets)

    def fill(self, template: list[tuple[str, str, str]], rng: SplitMix64,
             keep_percent: int = 0) -> str:
        """A string of the template's shape: each part kept with the given
        chance, else replaced by a part of the same slot and length drawn by
        how many words have it; empty if a slot has no such part."""
        out = []
        for index, parts in enumerate(template):
            for kind, part in zip(("onset", "nucleus", "coda"), parts):
                if rng.below(100) < keep_percent:
                    out.append(part)
                    continue
                choices = self.parts.get((*slot(kind, index, len(template)), len(part)))
                if not choices:
                    return ""
                out.append(rng.weighted(choices))
        return "".join(out)
