"""How close a string comes to real words: edit distances and the common words
a pseudo-word must not contain, cut short or misspell."""

from __future__ import annotations

from .settings import INNER_WORD


def near_distance(length: int) -> int:
    """How close to a common word a pseudo-word of this length may not come:
    closer than that it reads as a misspelling, not as an unknown word.
    Strings of three or four letters are nearly all one letter from some word."""
    return 0 if length <= 4 else 1 if length <= 6 else 2


def near_distance_for_pair(length: int) -> int:
    """The most edits a word of this length may be from a string that near()
    asks about: strings are at most that many letters longer or shorter."""
    return max(near_distance(n) for n in range(max(1, length - 2), length + 3))


def deletions(word: str, limit: int) -> set[str]:
    """The word with up to limit letters deleted, the word itself too."""
    found, layer = {word}, {word}
    for _ in range(limit):
        layer = {w[:i] + w[i + 1:] for w in layer for i in range(len(w))}
        found |= layer
    return found


def within(a: str, b: str, limit: int) -> bool:
    """Whether the edit distance of a and b is at most limit."""
    if abs(len(a) - len(b)) > limit:
        return False
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, cb in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
        if min(row) > limit:
            return False
    return row[-1] <= limit


class CommonWords:
    def __init__(self, words: set[str]) -> None:
        self.words = words
        self.ends: dict[str, str] = {}
        for word in sorted(words):
            for cut in range((len(word) + 1) // 2, len(word)):
                self.ends.setdefault(word[:cut], word)
                self.ends.setdefault(word[-cut:], word)
        # Two strings within k edits share a string made by deleting at most
        # k letters from each; indexing those makes near() a few look-ups
        # instead of a scan of every word.
        self.deletions: dict[str, list[str]] = {}
        for word in sorted(words):
            for key in deletions(word, near_distance_for_pair(len(word))):
                self.deletions.setdefault(key, []).append(word)

    def truncated(self, word: str) -> str | None:
        """A common word, at most twice as long, that starts or ends with this
        one; three-letter strings start or end some word nearly always."""
        return self.ends.get(word) if len(word) > 3 else None

    def inside(self, word: str) -> str | None:
        for size in range(INNER_WORD, len(word)):
            for start in range(len(word) - size + 1):
                if word[start:start + size] in self.words:
                    return word[start:start + size]
        return None

    def near(self, word: str) -> str | None:
        limit = near_distance(len(word))
        if limit == 0:
            return None
        found = {other for key in deletions(word, limit)
                 for other in self.deletions.get(key, ()) if within(word, other, limit)}
        return min(found, key=lambda other: (len(other), other)) if found else None


def edit_distance(a: str, b: str) -> int:
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, cb in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
    return row[-1]
