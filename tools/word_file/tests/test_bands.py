import unittest

from word_file.bands import Clippings, capitalised_words, easier_base, pick_bands
from word_file.settings import BANDS, LINES, BuildError

from .fixtures import subtlex, word


def ranking(size=10000):
    return [(word(i, 5), size - i) for i in range(size)]


class PickBandsTest(unittest.TestCase):
    def pick(self, ranked, both=None, names=frozenset(), clippings=None):
        both = {w for w, _ in ranked} if both is None else both
        return pick_bands(ranked, both, names, clippings, report=lambda line: None)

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

    def test_forms_of_easier_words_and_clippings_are_left_out(self):
        ranked = ranking()
        first = BANDS[2][0]
        ranked[100] = ("farm", 1)                          # top 5,000
        ranked[BANDS[1][0]] = ("remarkable", 1)            # band 1, easier than 2
        ranked[first + 5] = ("remarkably", 1)
        ranked[first + 6] = ("farming", 1)
        ranked[first + 7] = ("duh", 1)                     # nothing else ends in -uh
        ranked[first + 8] = ("memo", 1)                    # listed clipping
        # The made-up words end in every letter pair, so they are left out
        # of the endings.
        real = [w for w, _ in ranked if not w.startswith("q")]
        picks, dropped = self.pick(ranked, clippings=Clippings(real))
        words = {w for _, w in picks[2]}
        self.assertFalse(words & {"remarkably", "farming", "duh", "memo"})
        reasons = {w: reason for reason, ws in dropped.items() for w in ws}
        self.assertIn("easier band", reasons["farming<farm"])
        self.assertIn("easier band", reasons["remarkably<remarkable"])
        self.assertIn("clipping", reasons["duh (no other ranked word ends in -uh)"])
        self.assertIn("clipping", reasons["memo (listed in the tool)"])

    def test_a_base_in_the_same_or_a_harder_band_keeps_the_form(self):
        rank_of = {"farm": 5500, "farming": 5400, "trace": 7100, "tracing": 5100,
                   "remarkable": 4000}
        first = BANDS[1][0]
        self.assertIsNone(easier_base("farming", first, rank_of))   # same band
        self.assertIsNone(easier_base("tracing", first, rank_of))   # base rarer
        self.assertEqual(easier_base("remarkably", first, rank_of), "remarkable")
        self.assertEqual(easier_base("went", first, {"go": 30}), "go")  # irregular

    def test_a_short_word_with_a_common_ending_is_no_clipping(self):
        clippings = Clippings(["comm", "banjo", "cat", "hat", "mat", "duo"])
        self.assertIsNone(clippings.source("cat"))
        self.assertIsNone(clippings.source("banjo"))   # a rare ending, but five letters
        self.assertIsNotNone(clippings.source("duo"))

    def test_a_word_shown_capitalised_and_listed_capitalised_is_a_name(self):
        entries = subtlex(("Legion", 126), ("Lam", 175), ("cologne", 161), ("Zorp", 9))
        self.assertEqual(capitalised_words(entries, {"Legion", "legion", "Lam", "cologne",
                                                     "Cologne"}), {"legion", "lam"})

    def test_a_band_with_too_few_eligible_words_is_an_error(self):
        ranked = ranking()
        first, last = BANDS[3]
        both = {w for w, _ in ranked} - {w for w, _ in ranked[first - 1:last - LINES + 1]}
        with self.assertRaisesRegex(BuildError, "band 3 has only 119"):
            self.pick(ranked, both)


if __name__ == "__main__":
    unittest.main()
