"""Sizes, bands and tuning constants shared by every step of the build."""

SEED = 0x51564F58  # "QVOX"
LINES = 120
ITEM_WIDTH = 15
MIN_LEN, MAX_LEN = 3, 13
# Level k (1..5) is the band labelled (k+5)k: ranks (k+4)*1000+1 .. (k+5)*1000.
BANDS = {level: ((level + 4) * 1000 + 1, (level + 5) * 1000) for level in range(1, 6)}
LEVEL_ORDER = [1, 2, 3, 4, 5, 0]  # fixed order of the items on a line

# Pseudo-words: how many real words must start (end) with a long pseudo-word's
# first (last) three letters, and the shortest common word it may not contain.
TYPICAL = 5
INNER_WORD = 4

# Inflectional endings tried when looking for a word's base. Derivational
# endings (-ness, -ment, ...) make new base forms and are not stripped.
INFLECTIONS = ["s", "es", "ed", "d", "ing", "er", "est", "ly"]

# A base this many times rarer than a form ending in -ed, -ing, -er, -est or
# -ly is taken for a different word (wick and wicked) and not folded.
RARE_BASE = 4

# Endings whose addition to a real word must not give a pseudo-word.
PSEUDO_SUFFIXES = ["s", "es", "ed", "d", "ing", "er", "ers", "est", "ly", "ness",
                   "ment", "ful", "less", "able", "y", "ish", "ism", "ist"]

VOWELS = set("aeiouy")


class BuildError(Exception):
    """A step cannot go on; the message says why. Nothing has been written."""
