"""What English spelling looks like: the letter chains, onsets and rimes that
pseudo-words are made from and checked against."""

from __future__ import annotations

from collections import Counter

from .settings import TYPICAL
from .splitmix import SplitMix64


def syllable_parts(word: str) -> tuple[str, str, str] | None:
    """Onset, vowel and coda of a one-syllable word (str|e|tch), else None."""
    start = 0
    while start < len(word) and word[start] not in "aeiouy":
        start += 1
    end = start
    while end < len(word) and word[end] in "aeiouy":
        end += 1
    if start == 0 and word[:1] == "y" or end == start:
        return None
    coda = word[end:]
    if any(letter in "aeiouy" for letter in coda):
        return None
    return word[:start], word[start:end], coda


class SpellingModel:
    """Which letter follows each three letters in real words, and how often:
    a chain of these spells strings with the look of English words. Every
    letter trigram of such a string occurs in some real word. The chain's
    short strings are nearly all words or pieces of words, so short
    pseudo-words come from the onsets and rimes of one-syllable words."""

    ORDER = 3

    def __init__(self, words: list[str]) -> None:
        follow: dict[str, Counter] = {}
        onsets, rimes, self.bodies = Counter(), Counter(), set()
        starts, ends = Counter(), Counter()
        self.trigrams: set[str] = set()
        for word in words:
            starts[word[:3]] += 1
            ends[word[-3:]] += 1
            split = syllable_parts(word)
            if split:
                onset, vowel, coda = split
                onsets[onset] += 1
                rimes[vowel + coda] += 1
                self.bodies.add(onset + vowel)
            padded = "^" * self.ORDER + word + "$"
            for i in range(self.ORDER, len(padded)):
                follow.setdefault(padded[i - self.ORDER:i], Counter())[padded[i]] += 1
            edged = f"^{word}$"
            self.trigrams.update(edged[i:i + 3] for i in range(len(edged) - 2))
        self.follow = {ctx: sorted(counter.items()) for ctx, counter in follow.items()}
        # Parts seen in a few words only are mostly loans (schm, aa).
        self.onsets = sorted((p, n) for p, n in onsets.items() if n >= 3)
        self.rimes = sorted((p, n) for p, n in rimes.items() if n >= 2)
        self.starts = {p for p, n in starts.items() if n >= TYPICAL}
        self.ends = {p for p, n in ends.items() if n >= TYPICAL}

    def syllable(self, rng: SplitMix64) -> str:
        """An onset and a rime (vowel and coda) of real one-syllable words,
        where the onset and the vowel also begin some such word (bl|omp)."""
        onset, rime = rng.weighted(self.onsets), rng.weighted(self.rimes)
        vowel = rime[:len(rime) - len(rime.lstrip("aeiouy"))] or rime
        return onset + rime if onset + vowel in self.bodies else ""

    def typical(self, word: str) -> bool:
        """Whether the first and the last three letters each start or end
        several real words."""
        return word[:3] in self.starts and word[-3:] in self.ends

    def make(self, rng: SplitMix64, longest: int) -> str:
        context, word = "^" * self.ORDER, ""
        while len(word) <= longest:
            letter = rng.weighted(self.follow[context])
            if letter == "$":
                return word
            word += letter
            context = (context + letter)[-self.ORDER:]
        return ""

    def legal(self, word: str) -> bool:
        edged = f"^{word}$"
        return all(edged[i:i + 3] in self.trigrams for i in range(len(edged) - 2))
