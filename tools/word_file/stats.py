"""What makes a pseudo-word stand out from the real words beside it: its
length and how common its letter pairs are."""

from __future__ import annotations

import math
from collections import Counter
from statistics import mean, stdev


class Bigrams:
    """Letter-pair counts over a list of words (each word once)."""

    def __init__(self, words) -> None:
        self.counts = Counter(w[i:i + 2] for w in words for i in range(len(w) - 1))

    def log_frequency(self, word: str) -> float:
        """The mean over the word's letter pairs of log10(count + 1)."""
        pairs = [word[i:i + 2] for i in range(len(word) - 1)]
        return mean(math.log10(self.counts[p] + 1) for p in pairs) if pairs else 0.0


def measures(bigrams: Bigrams):
    return {"length": len, "bigram log-frequency": bigrams.log_frequency}


def band_table(real: dict[int, list[str]], pseudo: dict[int, list[str]], bigrams: Bigrams):
    """Per band and measure: (real mean, pseudo mean, real SD, difference in
    real SDs). A band's pseudo-words are the ones made from its words."""
    rows = []
    for level in sorted(real):
        for name, measure in measures(bigrams).items():
            r = [measure(w) for w in real[level]]
            p = [measure(w) for w in pseudo[level]]
            sd = stdev(r) if len(r) > 1 else 0.0
            diff = (mean(p) - mean(r)) / sd if sd else 0.0
            rows.append((level, name, mean(r), mean(p), sd, diff))
    return rows


def format_table(rows) -> list[str]:
    lines = ["| Level | Measure | Real words (mean) | Pseudo-words (mean) | Real SD | "
             "Difference in SD |", "|---|---|---|---|---|---|"]
    for level, name, r, p, sd, diff in rows:
        lines.append(f"| {level} ({level + 5}k) | {name} | {r:.2f} | {p:.2f} | {sd:.2f} | "
                     f"{diff:+.2f} |")
    return lines
