"""Ranks English base forms by SUBTLEX-US frequency: inflected forms fold into
their base so that a base ranks by its whole lemma."""

from __future__ import annotations

from .lists import ABBREVIATIONS, CONTRACTION_PARTS, NOT_INFLECTED, NOT_PLURALS
from .settings import INFLECTIONS, RARE_BASE, VOWELS


def is_plain(word: str) -> bool:
    return word.isascii() and word.isalpha() and word.islower()


def base_candidates(word: str):
    """Yields (ending, base) for every plausible base of an inflected form."""
    for ending in INFLECTIONS:
        if not word.endswith(ending) or len(word) - len(ending) < 2:
            continue
        if ending == "s" and word.endswith("ss"):
            continue                             # moss, dress
        stem = word[: -len(ending)]
        bases = {stem}
        if ending in ("es", "ed", "er", "est", "ly") and stem.endswith("i"):
            bases.add(stem[:-1] + "y")           # cried, happier, easily
        if ending in ("ed", "ing", "er", "est") and len(stem) >= 3 \
                and stem[-1] == stem[-2] and stem[-1] not in VOWELS:
            bases.add(stem[:-1])                 # stopped, running, bigger
        if ending in ("ed", "ing", "er", "est"):
            bases.add(stem + "e")                # hoped, making, later
        if ending == "ly":
            if len(stem) >= 3 and stem[-1] == "l" and stem[-2] not in VOWELS:
                bases.add(stem[:-1] + "le")      # simply, gently (not holy)
            if stem.endswith("al"):
                bases.add(stem[:-2])             # basically
        if ending == "ing" and stem.endswith("y"):
            bases.add(stem[:-1] + "ie")          # lying -> lie
        for base in sorted(bases):
            # Two-letter bases only for plurals (pas, ups): "mid" is no mi+d.
            if len(base) >= (2 if ending in ("s", "es") else 3) and word not in NOT_INFLECTED:
                yield ending, base
    if word.endswith("ves"):                     # wolves, knives
        yield "es", word[:-3] + "f"
        yield "es", word[:-3] + "fe"
    for plural, singular in (("men", "man"), ("children", "child"),
                             ("feet", "foot"), ("teeth", "tooth")):
        if word.endswith(plural):                # firemen, grandchildren
            yield "s", word[: -len(plural)] + singular


def shorter_bases(word: str) -> set[str]:
    """Every shorter word this form may be read as: its inflections (without
    the guards of the ranking, which keep nouns such as farming apart),
    -ably/-ibly and other -ly forms of -able/-ible/-le words, and -ness.
    A taker who knows the base reads the form off it."""
    bases = {base for _, base in base_candidates(word)}
    if word.endswith("ly") and len(word) >= 5:
        bases.add(word[:-1] + "e")               # remarkably, gently, simply
    if word.endswith("ness") and len(word) >= 7:
        stem = word[:-4]
        bases.add(stem)                          # darkness
        if stem.endswith("i"):
            bases.add(stem[:-1] + "y")           # happiness
    bases.discard(word)
    return bases


def has_own_plural(word: str, lexicon: set[str]) -> bool:
    forms = {word + "s", word + "es"}
    if word.endswith("y"):
        forms.add(word[:-1] + "ies")
    return bool(forms & lexicon)


def build_ranking(subtlex, american, british, irregular):
    """Ranks English base forms by SUBTLEX-US frequency.

    Returns (ranking, excluded, maybe_names): ranking is a list of (word,
    lemma count) in rank order; excluded maps each reason to the words it
    removed; maybe_names holds ranked words that must not be test words.
    """
    am_lower = {w for w in american if is_plain(w)}
    br_lower = {w for w in british if is_plain(w)}
    am_all, br_all = set(american), set(british)
    capitalised = lambda token: token in am_all or token in br_all
    listed = am_lower | br_lower
    excluded: dict[str, list[str]] = {}

    def exclude(reason: str, word: str) -> None:
        excluded.setdefault(reason, []).append(word)

    counts: dict[str, int] = {}
    rejected: set[str] = set()   # listed words that may not be base forms here
    maybe_names: set[str] = set()
    for entry in subtlex:
        token, count = entry["word"], int(entry["count"])
        word = token.lower()
        if not (word.isascii() and word.isalpha()):
            exclude("not plain letters a-z", token)
            continue
        if len(word) == 1 and word != "a":
            exclude("single letter", word)
            rejected.add(word)
            continue
        if word in CONTRACTION_PARTS:
            exclude("piece of a contraction (don't, ma'am) or slurred spelling", word)
            rejected.add(word)
            continue
        # A spelling listed by one of the two lists (color, colour) is still a
        # base form that takes a rank; only the bands insist on both lists.
        if word not in listed:
            if capitalised(word.upper()):
                exclude("abbreviation (only in capitals in the dictionaries)", token)
            elif capitalised(word.capitalize()):
                exclude("proper noun (only capitalised in the dictionaries)", token)
            else:
                exclude("not in the dictionaries", token)
            continue
        if word in ABBREVIATIONS or not (set(word) & VOWELS):
            exclude("abbreviation, clipping or interjection (listed in the tool), "
                    "or no vowel", word)
            rejected.add(word)
            continue
        counts[word] = count
        # SUBTLEX-US shows a word capitalised when most of its uses are. When
        # the dictionaries know the capitalised spelling too (Bill, Frank,
        # President), much of that count may be a name: the word keeps its
        # rank but is never a test word.
        if token != word and (capitalised(token) or capitalised(token.upper())):
            maybe_names.add(word)

    def weight(word: str) -> int:
        return counts.get(word, 0)

    # Every inflected form folds into its base and adds its count to the
    # base's, so a lemma ranks by all its forms (a verb used mostly as "-ed"
    # still ranks by its whole lemma).
    parent: dict[str, str] = {}
    for word in sorted(counts, key=lambda w: (-counts[w], w)):
        candidates = list(base_candidates(word))
        candidates += [("irregular", irregular[word])] if word in irregular else []
        best = None
        for ending, base in candidates:
            if base not in listed:
                continue
            if ending in ("s", "es"):
                # Plurals fold even into a rarer singular (olives), but not
                # the names of subjects nor words that only look plural.
                if word in NOT_PLURALS:
                    continue
            elif ending != "irregular":
                # A word with a plural of its own is a noun (building, letter,
                # belly); a base much rarer than the form is another word
                # (wicked/wick, early/ear).
                if has_own_plural(word, listed) or weight(base) * RARE_BASE < counts[word]:
                    continue
            if best is None or (-weight(base), base) < (-weight(best), best):
                best = base
        if best is not None:
            parent[word] = best

    def root(word: str) -> str:
        seen = set()
        while word in parent and word not in seen:
            seen.add(word)
            word = parent[word]
        return word

    lemma: dict[str, int] = {}
    for word in sorted(counts, key=lambda w: (-counts[w], w)):
        base = root(word)
        if base in rejected:
            exclude("inflected form of an excluded word", f"{word}>{base}")
            continue
        if word != base:
            exclude("inflected form, counted with its base", f"{word}>{base}")
        lemma[base] = lemma.get(base, 0) + counts[word]
    ranking = sorted(lemma.items(), key=lambda item: (-item[1], item[0]))
    return ranking, excluded, maybe_names

