import unittest

from word_file.similarity import CommonWords, edit_distance, near_distance, within


class EditDistanceTest(unittest.TestCase):
    CASES = [("", "", 0), ("abc", "", 3), ("kitten", "sitting", 3), ("flaw", "lawn", 2),
             ("plonk", "plonk", 0), ("plonk", "plank", 1), ("abcd", "acbd", 2)]

    def test_distances(self):
        for a, b, distance in self.CASES:
            with self.subTest(a=a, b=b):
                self.assertEqual(edit_distance(a, b), distance)
                self.assertEqual(edit_distance(b, a), distance)

    def test_within_agrees_with_the_full_distance_at_every_limit(self):
        # within() stops early; stopping too early would let a near miss through.
        for a, b, distance in self.CASES:
            for limit in range(5):
                with self.subTest(a=a, b=b, limit=limit):
                    self.assertEqual(within(a, b, limit), distance <= limit)


class CommonWordsTest(unittest.TestCase):
    def setUp(self):
        self.common = CommonWords({"night", "influence", "garden", "market", "cat"})

    def test_near_limit_grows_with_length(self):
        self.assertEqual([near_distance(n) for n in (3, 4, 5, 6, 7, 13)], [0, 0, 1, 1, 2, 2])

    def test_inside_finds_a_whole_word_of_four_letters_or_more(self):
        self.assertEqual(self.common.inside("blonighter"), "night")
        self.assertIsNone(self.common.inside("scatwo"))       # "cat" is too short to count
        self.assertIsNone(self.common.inside("night"))        # the word itself is not inside

    def test_truncated_finds_a_start_or_end_at_least_half_the_word(self):
        self.assertEqual(self.common.truncated("influe"), "influence")
        self.assertEqual(self.common.truncated("arket"), "market")
        self.assertIsNone(self.common.truncated("infl"))      # under half of influence
        self.assertIsNone(self.common.truncated("gar"))       # three letters are exempt

    def test_near_flags_misspellings_by_length(self):
        self.assertEqual(self.common.near("garten"), "garden")       # 1 edit at 6 letters
        self.assertIsNone(self.common.near("gorten"))                # 2 edits at 6 letters
        self.assertEqual(self.common.near("marketon"), "market")     # 2 edits at 8 letters
        self.assertIsNone(self.common.near("cot"))                   # short strings exempt


if __name__ == "__main__":
    unittest.main()
