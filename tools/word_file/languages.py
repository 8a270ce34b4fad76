"""The languages learners of English speak at home: a pseudo-word may be no
word of theirs (caso is Spanish, rau German), and a real word spelled as in
their language (doctor, problem) is easier for them, so each band's share
of such cognates is kept about equal.

Their word lists come from Debian: plain lists in /usr/share/dict and, where
Debian has no such list, the stems of a hunspell dictionary (no affixes are
expanded: a Turkish or Indonesian inflected form is not caught)."""

from __future__ import annotations

import unicodedata
from dataclasses import dataclass

# Letters that Unicode does not take apart into a base letter and an accent.
_FOLD = str.maketrans({"ß": "ss", "ł": "l", "æ": "ae", "œ": "oe", "ø": "o", "ı": "i",
                       "đ": "d", "ð": "d", "þ": "th"})


def fold(word: str) -> str | None:
    """The word in plain lower-case letters a-z as a learner would type it
    (canción, cancion; Straße, strasse), or None when it has other signs."""
    word = word.lower().translate(_FOLD)
    plain = "".join(c for c in unicodedata.normalize("NFKD", word)
                    if not unicodedata.combining(c))
    return plain if plain.isascii() and plain.isalpha() else None


@dataclass(frozen=True)
class Language:
    name: str
    package: str             # the Debian package that holds the list
    path: str                # the list, as that package installs it
    encoding: str = "utf-8"
    hunspell: bool = False   # a hunspell .dic: a count, then stem/flags lines
    cognates: bool = True    # whether data/WORDS.md gives its cognate shares


# The languages named first are those most learners of English speak; the
# rest are other languages written in Latin letters that Debian has lists
# for. Vietnamese is read syllable by syllable, so spelling tells nothing of
# its cognates.
LANGUAGES = [
    Language("Spanish", "wspanish", "/usr/share/dict/spanish"),
    Language("Portuguese (Portugal)", "wportuguese", "/usr/share/dict/portuguese"),
    Language("Portuguese (Brazil)", "wbrazilian", "/usr/share/dict/brazilian"),
    Language("French", "wfrench", "/usr/share/dict/french"),
    Language("German", "wngerman", "/usr/share/dict/ngerman"),
    Language("Italian", "witalian", "/usr/share/dict/italian"),
    Language("Dutch", "wdutch", "/usr/share/dict/dutch"),
    Language("Polish", "wpolish", "/usr/share/dict/polish"),
    Language("Turkish", "hunspell-tr", "/usr/share/hunspell/tr_TR.dic", hunspell=True),
    Language("Indonesian", "hunspell-id", "/usr/share/hunspell/id_ID.dic", "latin-1",
             hunspell=True),
    Language("Vietnamese", "hunspell-vi", "/usr/share/hunspell/vi_VN.dic", hunspell=True,
             cognates=False),
    Language("Swedish", "wswedish", "/usr/share/dict/swedish", "latin-1", cognates=False),
    Language("Danish", "wdanish", "/usr/share/dict/danish", cognates=False),
    Language("Norwegian", "wnorwegian", "/usr/share/dict/bokmaal", "latin-1", cognates=False),
    Language("Catalan", "wcatalan", "/usr/share/dict/catalan", cognates=False),
    Language("Czech", "hunspell-cs", "/usr/share/hunspell/cs_CZ.dic", hunspell=True,
             cognates=False),
    Language("Romanian", "hunspell-ro", "/usr/share/hunspell/ro_RO.dic", hunspell=True,
             cognates=False),
    Language("Hungarian", "hunspell-hu", "/usr/share/hunspell/hu_HU.dic", hunspell=True,
             cognates=False),
    Language("Tagalog", "myspell-tl", "/usr/share/hunspell/tl.dic", "latin-1", hunspell=True,
             cognates=False),
    Language("Swahili", "hunspell-sw", "/usr/share/hunspell/sw_TZ.dic", "latin-1", hunspell=True,
             cognates=False),
]


def parse_word_list(text: str, hunspell: bool) -> set[str]:
    """The list's words folded to letters a-z; entries with other signs
    (digits, hyphens, apostrophes) are left out, since no pseudo-word has them."""
    lines = text.splitlines()
    if hunspell and lines and lines[0].strip().isdigit():
        lines = lines[1:]                     # the entry count
    words = set()
    for line in lines:
        entry = line.split()[0] if line.split() else ""
        if hunspell:
            entry = entry.split("/", 1)[0]    # stem/flags
        folded = fold(entry) if entry and not entry.startswith("#") else None
        if folded:
            words.add(folded)
    return words


# A word of this many letters or more is a cognate also when the other
# language ends it differently: a letter added (problema), dropped or changed
# at the end (cultura). Anywhere else, or in shorter words, one letter
# apart is mostly chance against lists of hundreds of thousands of forms
# (budge, budget).
NEAR_FROM = 6
LETTERS = "abcdefghijklmnopqrstuvwxyz"


def ending_variants(word: str):
    """The word with one letter added at its end, or its last letter dropped
    or changed."""
    yield word[:-1]
    for c in LETTERS:
        yield word + c
        if c != word[-1]:
            yield word[:-1] + c


def is_cognate(word: str, foreign: set[str]) -> bool:
    """Whether the word is spelled the same, or (from NEAR_FROM letters)
    differs only at its end, in a language whose folded words are foreign."""
    if word in foreign:
        return True
    return len(word) >= NEAR_FROM and any(other in foreign for other in ending_variants(word))
