import unittest

from word_file.second_ranking import SecondRanking, band_medians
from word_file.settings import BANDS

from .fixtures import word


def ranked(levels_by_thousand):
    """A ranking of 1000 made-up words per thousand, every word of a
    thousand at the level given for it."""
    ranking, levels = [], {}
    for thousand, level in enumerate(levels_by_thousand):
        for i in range(1000):
            w = word(thousand * 1000 + i, 5)
            ranking.append((w, 10 ** 6 - len(ranking)))
            levels[w] = level
    return ranking, levels


class SecondRankingTest(unittest.TestCase):
    def setUp(self):
        # Level 10 fills ranks 1..4000, 20 ranks 4001..8000, 35 the rest.
        self.ranking, self.levels = ranked([10] * 4 + [20] * 4 + [35] * 4)
        self.second = SecondRanking(self.levels, self.ranking)

    def test_a_level_spans_its_words_quartiles_in_the_ranking(self):
        self.assertEqual(self.second.span[20], (5001, 6001, 7001))
        self.assertEqual(self.second.order, [10, 20, 35])

    def test_a_word_two_bands_or_more_from_its_levels_span_does_not_agree(self):
        w20 = self.ranking[4500][0]
        # Level 20 spans ranks 5001..7001: thousands 6k..8k.
        cases = [(4500, 1, True), (5500, 0, True), (8500, 1, True), (9500, 2, False),
                 (1200, 4, False)]
        for rank, away, agrees in cases:
            with self.subTest(rank=rank):
                self.assertEqual(self.second.bands_away(w20, rank), away)
                self.assertEqual(self.second.agrees(w20, rank), agrees)
        self.assertFalse(self.second.agrees("unlisted", 5500))

    def test_the_class_median_moves_with_the_shares_around_the_middle_level(self):
        w10, w20, w35 = self.ranking[0][0], self.ranking[4000][0], self.ranking[9000][0]
        easier = [w10] * 30 + [w20] * 60 + [w35] * 30
        harder = [w10] * 10 + [w20] * 60 + [w35] * 50
        self.assertEqual(self.second.class_median([w20] * 5), 2.0)
        self.assertLess(self.second.class_median(easier), self.second.class_median(harder))

    def test_band_medians_give_rank_and_class_per_band(self):
        picks = {level: [(first + i, self.ranking[first + i - 1][0]) for i in range(120)]
                 for level, (first, _) in BANDS.items()}
        medians = band_medians(picks, self.second)
        self.assertEqual(medians[1], (5061, 2.0))      # level 20: the second class
        self.assertEqual(medians[5], (9061, 3.0))      # level 35: the third


if __name__ == "__main__":
    unittest.main()
