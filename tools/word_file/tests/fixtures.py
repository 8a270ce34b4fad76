"""Small made-up inputs for the tests: no network, no installed word lists."""

from string import ascii_lowercase


def word(index: int, length: int = 4) -> str:
    """A distinct lower-case word for every index (length letters, from 3)."""
    letters = []
    for _ in range(length - 1):
        index, digit = divmod(index, 26)
        letters.append(ascii_lowercase[digit])
    return "q" + "".join(reversed(letters))


def subtlex(*pairs) -> list[dict]:
    return [{"word": token, "count": count} for token, count in pairs]
