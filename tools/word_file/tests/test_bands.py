import unittest

from word_file.bands import Clippings, balance, capitalised_words, easier_base, pick_bands
from word_file.second_ranking import SecondRanking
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

    def test_a_word_far_from_its_scowl_level_is_left_out(self):
        ranked = ranking()
        # Every made-up word is of level 35 but two per band, of level 10,
        # whose span (the top of the ranking) lies bands away.
        levels = {w: 35 for w, _ in ranked}
        levels.update({w: 10 for w, _ in ranked[:3000]})
        outliers = {ranked[first + k][0] for first, _ in BANDS.values() for k in (10, 500)}
        levels.update({w: 10 for w in outliers})
        picks, dropped = pick_bands(ranked, {w for w, _ in ranked}, set(),
                                    second=SecondRanking(levels, ranked), report=lambda l: None)
        (reason, words), = dropped.items()
        self.assertIn("SCOWL size level", reason)
        self.assertEqual(sorted(words), sorted(f"{w}: 10" for w in outliers))
        self.assertFalse(outliers & {w for level in picks for _, w in picks[level]})

    def test_cognate_shares_are_evened_out_within_each_stretch_of_the_band(self):
        ranked = ranking()
        # Band 1's words are cognates in "es" one in 10, band 5's one in 2:
        # left alone band 5 has far more of them.
        cognate = {ranked[r][0] for level, step in ((1, 10), (5, 2))
                   for r in range(BANDS[level][0] - 1, BANDS[level][1], step)}
        cognates = lambda w: frozenset({"es"}) if w in cognate else frozenset()
        plain, _ = pick_bands(ranked, {w for w, _ in ranked}, set(), report=lambda l: None)
        picks, _ = pick_bands(ranked, {w for w, _ in ranked}, set(), cognates=cognates,
                              report=lambda l: None)
        share = lambda level, chosen: sum(w in cognate for _, w in chosen[level])
        self.assertGreater(share(5, plain) - share(1, plain), 30)
        self.assertLessEqual(abs(share(1, picks) - share(5, picks)), 1)
        # Each pick stays inside its stretch: the band stays evenly covered.
        for level in BANDS:
            for i, ((rank, _), (plain_rank, _)) in enumerate(zip(picks[level], plain[level])):
                self.assertLess(abs(rank - plain_rank), 1000 / LINES)

    def test_balance_leaves_picks_alone_when_no_move_helps(self):
        stretches = [[(1, "a"), (2, "b")], [(3, "c"), (4, "d")]]
        picks = [(2, "b"), (4, "d")]
        moved = balance(picks, stretches, lambda w: ["x"] if w in "bd" else [], {"x": 1.0})
        self.assertEqual((picks, moved), ([(2, "b"), (4, "d")], 0))
        moved = balance(picks, stretches, lambda w: ["x"] if w in "bd" else [], {"x": 0.5})
        self.assertEqual(moved, 1)

    def test_a_band_with_too_few_eligible_words_is_an_error(self):
        ranked = ranking()
        first, last = BANDS[3]
        both = {w for w, _ in ranked} - {w for w, _ in ranked[first - 1:last - LINES + 1]}
        with self.assertRaisesRegex(BuildError, "band 3 has only 119"):
            self.pick(ranked, both)


if __name__ == "__main__":
    unittest.main()
