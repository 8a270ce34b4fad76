import math
import unittest

from word_file.stats import Bigrams, band_table, format_table


class StatsTest(unittest.TestCase):
    def test_bigram_log_frequency_is_the_mean_of_the_pairs_log_counts(self):
        bigrams = Bigrams(["ab", "ab", "abc", "bc"])   # ab 3, bc 2
        self.assertAlmostEqual(bigrams.log_frequency("abc"),
                               (math.log10(4) + math.log10(3)) / 2)
        self.assertEqual(bigrams.log_frequency("zz"), 0.0)    # an unseen pair counts 0
        self.assertEqual(bigrams.log_frequency("a"), 0.0)     # no pairs at all

    def test_the_band_table_puts_the_difference_in_real_standard_deviations(self):
        bigrams = Bigrams(["abcd"])
        rows = band_table({1: ["abc", "abcde"]}, {1: ["abcdefg"]}, bigrams)
        level, name, real, pseudo, sd, diff = rows[0]
        self.assertEqual((level, name, real, pseudo), (1, "length", 4, 7))
        self.assertAlmostEqual(sd, math.sqrt(2))
        self.assertAlmostEqual(diff, 3 / math.sqrt(2))
        self.assertEqual(rows[1][1], "bigram log-frequency")
        table = format_table(rows)
        self.assertIn("| 1 (6k) | length | 4.00 | 7.00 | 1.41 | +2.12 |", table)


if __name__ == "__main__":
    unittest.main()
