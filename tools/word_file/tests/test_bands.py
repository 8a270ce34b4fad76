import unittest

from word_file.bands import pick_bands
from word_file.settings import BANDS, LINES, BuildError

from .fixtures import word


def ranking(size=10000):
    return [(word(i, 5), size - i) for i in range(size)]


class PickBandsTest(unittest.TestCase):
    def pick(self, ranked, both=None, names=frozenset()):
        both = {w for w, _ in ranked} if both is None else both
        return pick_bands(ranked, both, names, report=lambda line: None)

    def test_takes_120_words_spread_evenly_over_each_band(self):
        picks, dropped = self.pick(ranking())
        self.assertEqual(dropped, {})
        for level, (first, last) in BANDS.items():
            ranks = [rank for rank, _ in picks[level]]
            with self.subTest(level=level):
                self.assertEqual(len(ranks), LINES)
                # 1000 eligible words: the word at floor((i + 1/2) * 1000 / 120).
                self.assertEqual(ranks[:3], [first + 4, first + 12, first + 20])
                self.assertEqual(ranks[-1], first + 995)
                self.assertTrue(first <= min(ranks) and max(ranks) <= last)

    def test_ineligible_words_keep_their_rank_and_are_reported(self):
        ranked = ranking()
        first = BANDS[1][0]
        ranked[first - 1] = ("ab", 1)                     # too short
        ranked[first] = ("colour", 1)                     # one list only
        ranked[first + 1] = ("hamlet", 1)                 # maybe a name
        ranked[first + 2] = ("porno", 1)                  # taboo
        both = {w for w, _ in ranked} - {"colour"}
        picks, dropped = self.pick(ranked, both, {"hamlet"})
        self.assertEqual(sorted(len(words) for words in dropped.values()), [1, 1, 1, 1])
        words = {w for level in picks for _, w in picks[level]}
        self.assertFalse(words & {"ab", "colour", "hamlet", "porno"})
        # The band boundaries do not move: level 2 is exactly as before.
        self.assertEqual(picks[2], self.pick(ranking())[0][2])

    def test_a_band_with_too_few_eligible_words_is_an_error(self):
        ranked = ranking()
        first, last = BANDS[3]
        both = {w for w, _ in ranked} - {w for w, _ in ranked[first - 1:last - LINES + 1]}
        with self.assertRaisesRegex(BuildError, "band 3 has only 119"):
            self.pick(ranked, both)


if __name__ == "__main__":
    unittest.main()
