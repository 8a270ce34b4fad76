"""Picks the real test words: 120 spread evenly over each frequency band."""

from __future__ import annotations

from collections import Counter
from typing import Callable

from .lists import ABBREVIATIONS, IRREGULAR, is_taboo
from .ranking import shorter_bases
from .settings import BANDS, LINES, MAX_LEN, MIN_LEN, BuildError

# A short word whose last two letters end no other ranked word is cut off
# from a longer one (comm) or an interjection (duh); longer words with a rare
# ending are mostly loans (banjo) and stay. Clippings that end like ordinary
# words (memo, limo, gym) are in the tool's abbreviations list.
CLIPPED_LONGEST = 4


def easier_base(word: str, band_first: int, rank_of: dict[str, int]) -> str | None:
    """A base of this form that ranks above the form's band (an easier band
    or the most frequent 5,000): whoever knows it knows the form."""
    bases = shorter_bases(word)
    if word in IRREGULAR:
        bases.add(IRREGULAR[word])
    easier = sorted((rank_of[b], b) for b in bases if rank_of.get(b, band_first) < band_first)
    return easier[0][1] if easier else None


class Clippings:
    """Tells a word cut from a longer one (comm, memo) from a word of its own."""

    def __init__(self, ranked: list[str]) -> None:
        self.endings = Counter(w[-2:] for w in ranked)

    def source(self, word: str) -> str | None:
        """What the word looks cut from, or None."""
        if word in ABBREVIATIONS:
            return "listed in the tool"
        if len(word) <= CLIPPED_LONGEST and self.endings[word[-2:]] <= 1:
            return f"no other ranked word ends in -{word[-2:]}"
        return None


def pick_bands(ranking, both_lists: set[str], maybe_names: set[str],
               clippings: Clippings | None = None, report: Callable[[str], None] = print):
    """Takes 120 words spread evenly over each band's eligible words."""
    rank_of = {w: i + 1 for i, (w, _) in enumerate(ranking)}
    picks: dict[int, list[tuple[int, str]]] = {}
    dropped: dict[str, list[str]] = {}
    for level, (first, last) in BANDS.items():
        eligible = []
        for rank in range(first, last + 1):
            word = ranking[rank - 1][0]
            base = easier_base(word, first, rank_of)
            clip = clippings.source(word) if clippings else None
            if not MIN_LEN <= len(word) <= MAX_LEN:
                dropped.setdefault(f"not {MIN_LEN}..{MAX_LEN} letters long", []).append(word)
            elif word not in both_lists:
                dropped.setdefault("listed by only one of american-english and "
                                   "british-english (a US or UK spelling)", []).append(word)
            elif word in maybe_names:
                dropped.setdefault("mostly capitalised in SUBTLEX-US and listed capitalised "
                                   "in the dictionaries (a name or title)", []).append(word)
            elif is_taboo(word):
                dropped.setdefault("taboo: sexual, swearing, insult, slur, drug, violence "
                                   "or weapon word", []).append(word)
            elif base:
                dropped.setdefault("a form of a base ranked in an easier band or the top "
                                   "5,000 (form<base)", []).append(f"{word}<{base}")
            elif clip:
                dropped.setdefault("a clipping or abbreviation", []).append(f"{word} ({clip})")
            else:
                eligible.append((rank, word))
        if len(eligible) < LINES:
            raise BuildError(f"band {level} has only {len(eligible)} eligible words")
        step = len(eligible) / LINES
        picks[level] = [eligible[int((i + 0.5) * step)] for i in range(LINES)]
        report(f"  level {level}: {len(eligible)} eligible words in ranks {first}..{last}, "
               f"one taken every {step:.2f}")
    return picks, dropped


def capitalised_words(subtlex, dictionary_tokens: set[str]) -> set[str]:
    """Words SUBTLEX-US shows capitalised (most of their uses are) and some
    dictionary lists with a capital: mostly a name or title (Legion, Lam)."""
    names = set()
    for entry in subtlex:
        token = entry["word"]
        word = token.lower()
        if token != word and (token in dictionary_tokens or token.upper() in dictionary_tokens
                              or word.capitalize() in dictionary_tokens):
            names.add(word)
    return names
