"""What English spelling looks like: the letter trigrams and the word starts
and ends that pseudo-words are checked against."""

from __future__ import annotations

from collections import Counter

from .settings import TYPICAL


class SpellingModel:
    """Which letter trigrams (with the word's edges) occur in real words, and
    which three letters start or end several of them."""

    def __init__(self, words: list[str]) -> None:
        starts, ends = Counter(), Counter()
        self.trigrams: set[str] = set()
        for word in words:
            starts[word[:3]] += 1
            ends[word[-3:]] += 1
            edged = f"^{word}$"
            self.trigrams.update(edged[i:i + 3] for i in range(len(edged) - 2))
        self.starts = {p for p, n in starts.items() if n >= TYPICAL}
        self.ends = {p for p, n in ends.items() if n >= TYPICAL}

    def typical(self, word: str) -> bool:
        """Whether the first and the last three letters each start or end
        several real words."""
        return word[:3] in self.starts and word[-3:] in self.ends

    def legal(self, word: str) -> bool:
        edged = f"^{word}$"
        return all(edged[i:i + 3] in self.trigrams for i in range(len(edged) - 2))
