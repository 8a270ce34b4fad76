import unittest

from word_file.splitmix import SplitMix64


class SplitMix64Test(unittest.TestCase):
    def test_matches_the_published_reference_sequence(self):
        rng = SplitMix64(1234567)
        self.assertEqual([rng.next() for _ in range(5)],
                         [6457827717110365317, 3203168211198807973, 9817491932198370423,
                          4593380528125082431, 16408922859458223821])

    def test_shuffle_is_a_permutation_and_the_same_for_the_same_seed(self):
        first, second = list(range(50)), list(range(50))
        SplitMix64(7).shuffle(first)
        SplitMix64(7).shuffle(second)
        self.assertEqual(first, second)
        self.assertNotEqual(first, list(range(50)))
        self.assertEqual(sorted(first), list(range(50)))

    def test_weighted_never_picks_a_zero_weight_and_follows_the_weights(self):
        rng = SplitMix64(1)
        picks = [rng.weighted([("a", 1), ("never", 0), ("b", 3)]) for _ in range(4000)]
        self.assertNotIn("never", picks)
        self.assertAlmostEqual(picks.count("b") / len(picks), 0.75, delta=0.03)


if __name__ == "__main__":
    unittest.main()
