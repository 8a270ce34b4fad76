"""A second leg for the bands: SCOWL's size levels, a ranking made apart from
SUBTLEX-US (10 holds the most common words, 20 the next, then 35, 40, 50 and
on). A band's word must not sit where the second ranking puts it two bands or
more away, and the bands' medians must fall on both rankings.

The levels are coarse (a third of the ranked words are of level 35), so a
level is placed on the scale of the bands by where its words fall in the
SUBTLEX-US ranking: from their lower to their upper quartile. That only
turns a level into thousands; whether a given word agrees is still told by
its own level."""

from __future__ import annotations

from statistics import median_grouped

from .settings import BANDS

BAND_SIZE = 1000
# A word this many bands or more from its level's span is not drawn.
TOO_FAR = 2


def thousand(rank: float) -> int:
    """The band (0 = ranks 1..1000) a rank falls in."""
    return int((rank - 1) // BAND_SIZE)


class SecondRanking:
    def __init__(self, levels: dict[str, int], ranking) -> None:
        self.levels = levels
        ranks_by_level: dict[int, list[int]] = {}
        for rank, (word, _) in enumerate(ranking, 1):
            if word in levels:
                ranks_by_level.setdefault(levels[word], []).append(rank)
        # A level's span: its words' SUBTLEX-US ranks from the lower to the
        # upper quartile, and their median.
        self.span: dict[int, tuple[int, int, int]] = {}
        for level, ranks in sorted(ranks_by_level.items()):
            n = len(ranks)
            self.span[level] = (ranks[n // 4], ranks[n // 2], ranks[(3 * n) // 4])
        self.order = sorted(self.span)

    def level(self, word: str) -> int | None:
        return self.levels.get(word) if self.levels.get(word) in self.span else None

    def bands_away(self, word: str, rank: int) -> int | None:
        """How many bands the word's rank lies outside its level's span
        (0 inside it), or None when SCOWL does not list it."""
        level = self.level(word)
        if level is None:
            return None
        low, _, high = self.span[level]
        band = thousand(rank)
        return max(0, thousand(low) - band, band - thousand(high))

    def agrees(self, word: str, rank: int) -> bool:
        away = self.bands_away(word, rank)
        return away is not None and away < TOO_FAR

    def class_median(self, words) -> float:
        """The median of the words' levels as classes 1, 2, 3 ... in level
        order, interpolated within its class (the median of grouped data):
        two bands of mostly level 35 still differ by their shares of the
        levels around it."""
        classes = [self.order.index(self.level(w)) + 1 for w in words
                   if self.level(w) is not None]
        return median_grouped(classes) if classes else 0.0

    def rank_median(self, words) -> float:
        """The median over the words of their level's median SUBTLEX-US rank:
        where the second ranking puts the middle of the band, in ranks."""
        ranks = sorted(self.span[self.level(w)][1] for w in words
                       if self.level(w) is not None)
        return ranks[len(ranks) // 2] if ranks else 0.0


def band_medians(picks, second: SecondRanking):
    """For each band: the median SUBTLEX-US rank of its words and the
    median class of their SCOWL levels."""
    return {level: (sorted(r for r, _ in picks[level])[len(picks[level]) // 2],
                    second.class_median([w for _, w in picks[level]]))
            for level in BANDS}
