"""Picks the real test words: 120 spread evenly over each frequency band."""

from __future__ import annotations

from typing import Callable

from .lists import is_taboo
from .settings import BANDS, LINES, MAX_LEN, MIN_LEN, BuildError


def pick_bands(ranking, both_lists: set[str], maybe_names: set[str],
               report: Callable[[str], None] = print):
    """Takes 120 words spread evenly over each band's eligible words."""
    picks: dict[int, list[tuple[int, str]]] = {}
    dropped: dict[str, list[str]] = {}
    for level, (first, last) in BANDS.items():
        eligible = []
        for rank in range(first, last + 1):
            word = ranking[rank - 1][0]
            if not MIN_LEN <= len(word) <= MAX_LEN:
                dropped.setdefault(f"not {MIN_LEN}..{MAX_LEN} letters long", []).append(word)
            elif word not in both_lists:
                dropped.setdefault("listed by only one of american-english and "
                                   "british-english (a US or UK spelling)", []).append(word)
            elif word in maybe_names:
                dropped.setdefault("mostly capitalised in SUBTLEX-US and capitalised in the "
                                   "dictionaries too (a name or title)", []).append(word)
            elif is_taboo(word):
                dropped.setdefault("taboo, slur, sexual, drug or violence word", []).append(word)
            else:
                eligible.append((rank, word))
        if len(eligible) < LINES:
            raise BuildError(f"band {level} has only {len(eligible)} eligible words")
        step = len(eligible) / LINES
        picks[level] = [eligible[int((i + 0.5) * step)] for i in range(LINES)]
        report(f"  level {level}: {len(eligible)} eligible words in ranks {first}..{last}, "
              f"one taken every {step:.2f}")
    return picks, dropped

