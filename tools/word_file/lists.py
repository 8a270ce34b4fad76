"""The word lists the tool keeps in lists/: which words a vocabulary test must
not ask about, and the irregular forms no spelling rule finds."""

from __future__ import annotations

from pathlib import Path

LIST_DIR = Path(__file__).resolve().parent / "lists"


def parse_entries(text: str) -> list[str]:
    """Entries separated by blanks or line breaks; # starts a comment."""
    entries: list[str] = []
    for line in text.splitlines():
        entries.extend(line.split("#", 1)[0].split())
    return entries


def parse_irregular(pairs: list[str]) -> dict[str, str]:
    table = {}
    for pair in pairs:
        form, separator, base = pair.partition(":")
        if not separator or not form or not base:
            raise ValueError(f"irregular form {pair!r} is not form:base")
        if form != base:
            table[form] = base
    return table


def read_list(name: str) -> list[str]:
    return parse_entries((LIST_DIR / f"{name}.txt").read_text("utf-8"))


ABBREVIATIONS = frozenset(read_list("abbreviations"))
CONTRACTION_PARTS = frozenset(read_list("contraction_parts"))
NOT_PLURALS = frozenset(read_list("not_plurals"))
NOT_INFLECTED = frozenset(read_list("not_inflected"))
KNOWN_STRINGS = frozenset(read_list("known_strings"))
TABOO_WORDS = frozenset(read_list("taboo_words"))
TABOO_PARTS_REAL = tuple(read_list("taboo_parts_real"))
TABOO_PARTS_PSEUDO = TABOO_PARTS_REAL + tuple(read_list("taboo_parts_pseudo"))
IRREGULAR = parse_irregular(read_list("irregular"))


def is_taboo(word: str) -> bool:
    return word in TABOO_WORDS or any(part in word for part in TABOO_PARTS_REAL)
