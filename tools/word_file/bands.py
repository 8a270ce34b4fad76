"""Picks the real test words: 120 spread evenly over each frequency band."""

from __future__ import annotations

from collections import Counter
from typing import Callable

from .lists import ABBREVIATIONS, IRREGULAR, is_taboo
from .ranking import shorter_bases
from .second_ranking import TOO_FAR, SecondRanking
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
               clippings: Clippings | None = None, report: Callable[[str], None] = print,
               second: SecondRanking | None = None,
               cognates: Callable[[str], frozenset[str]] | None = None):
    """Takes 120 words spread evenly over each band's eligible words; given
    cognates (the languages a word is a cognate in), each pick may move
    within its stretch of the band so that every language's share of
    cognates is about the same in every band."""
    rank_of = {w: i + 1 for i, (w, _) in enumerate(ranking)}
    eligible_by_band: dict[int, list[tuple[int, str]]] = {}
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
            elif second and not second.agrees(word, rank):
                dropped.setdefault(f"its SCOWL size level puts it {TOO_FAR} bands or more "
                                   "away (word: level)", []).append(
                                       f"{word}: {second.level(word) or 'not in SCOWL'}")
            else:
                eligible.append((rank, word))
        if len(eligible) < LINES:
            raise BuildError(f"band {level} has only {len(eligible)} eligible words")
        eligible_by_band[level] = eligible
    features = band_features(second, cognates)
    # Every band aims at the cognate shares of all the bands' eligible words
    # together, and at its own eligible words' shares of SCOWL levels (so
    # that 120 words drawn from 700 keep the band's place on that ranking).
    common = shares([w for eligible in eligible_by_band.values() for _, w in eligible],
                    lambda w: cognates(w) if cognates else ())
    picks: dict[int, list[tuple[int, str]]] = {}
    for level, eligible in eligible_by_band.items():
        step = len(eligible) / LINES
        stretches = [eligible[int(i * step):int((i + 1) * step)] for i in range(LINES)]
        picks[level] = [eligible[int((i + 0.5) * step)] for i in range(LINES)]
        targets = dict(common)
        if second:
            targets.update(shares([w for _, w in eligible], lambda w: [scowl_feature(second, w)]))
        moved = balance(picks[level], stretches, features, targets) if targets else 0
        first, last = BANDS[level]
        report(f"  level {level}: {len(eligible)} eligible words in ranks {first}..{last}, "
               f"one taken every {step:.2f}, {moved} moved within their stretch to keep "
               "the shares of cognates and SCOWL levels")
    return picks, dropped


def scowl_feature(second: SecondRanking, word: str) -> str:
    return f"SCOWL {second.level(word)}"


def band_features(second, cognates) -> Callable[[str], list[str]]:
    """What the balance counts of a word: its cognate languages, its level."""
    def features(word: str) -> list[str]:
        found = sorted(cognates(word)) if cognates else []
        return found + ([scowl_feature(second, word)] if second else [])
    return features


def shares(words: list[str], features) -> dict[str, float]:
    counts = Counter(feature for w in words for feature in features(w))
    return {feature: counts[feature] / len(words) for feature in sorted(counts)}


def balance(picks: list[tuple[int, str]], stretches, features, targets) -> int:
    """Moves picks within their stretch of the band (so the band stays evenly
    covered) while that brings the counts of each feature closer to its
    target share; returns how many picks ended away from their stretch's
    middle."""
    middle = list(picks)
    counts = Counter(feature for _, w in picks for feature in features(w))

    def cost(counts_now: Counter) -> float:
        return sum((counts_now[feature] - share * len(picks)) ** 2
                   for feature, share in targets.items())

    for _ in range(20):
        changed = False
        for i, stretch in enumerate(stretches):
            current = picks[i]
            base = counts.copy()
            base.subtract(features(current[1]))
            centre = stretch.index(middle[i])
            best, best_key = current, None
            for position, candidate in enumerate(stretch):
                trial = base.copy()
                trial.update(features(candidate[1]))
                key = (round(cost(trial), 9), abs(position - centre), position)
                if best_key is None or key < best_key:
                    best, best_key = candidate, key
            if best != current:
                counts = base
                counts.update(features(best[1]))
                picks[i] = best
                changed = True
        if not changed:
            break
    return sum(1 for a, b in zip(picks, middle) if a != b)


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
