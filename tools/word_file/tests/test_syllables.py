import unittest

from word_file.splitmix import SplitMix64
from word_file.syllables import SyllableModel, syllabify, word_onsets

ONSETS = {"st", "bl", "pl", "t", "n", "m", "b", "y", "str", "r", "tr"}


class SyllabifyTest(unittest.TestCase):
    def test_splits_into_onset_nucleus_coda_with_the_longest_onset(self):
        cases = [("monster", [("m", "o", "n"), ("st", "e", "r")]),
                 ("table", [("t", "a", ""), ("bl", "e", "")]),
                 ("eat", [("", "ea", "t")]),
                 ("rhythm", [("rh", "y", "thm")]),          # y inside a word is a vowel
                 ("beyond", [("b", "e", ""), ("y", "o", "nd")]),  # before a vowel it is not
                 ("yes", [("y", "e", "s")]),
                 ("psst", None)]
        for word, parts in cases:
            with self.subTest(word=word):
                self.assertEqual(syllabify(word, ONSETS), parts)

    def test_onsets_are_the_word_starts_of_three_words_or_more(self):
        self.assertEqual(word_onsets(["stop", "stem", "stab", "blot", "ant"]), {"st"})


class SyllableModelTest(unittest.TestCase):
    WORDS = [a + b for a in ["ban", "can", "dan", "fon", "mun", "pin", "tan"]
             for b in ["ter", "der", "nel", "pet"]]

    def test_a_fill_keeps_the_template_shape_and_draws_parts_of_that_slot(self):
        model = SyllableModel(self.WORDS)
        template = model.template("banter")
        self.assertEqual(template, [("b", "a", "n"), ("t", "e", "r")])
        rng = SplitMix64(4)
        made = {model.fill(template, rng) for _ in range(200)}
        self.assertGreater(len(made), 10)
        for word in made:
            self.assertEqual(len(word), 6)
            # Each letter is a part seen in that slot: word-initial onsets,
            # first vowels, inside onsets, last vowel and last codas.
            self.assertIn(word[0], "bcdfmpt")
            self.assertIn(word[1], "aoiu")
            self.assertIn(word[3], "tdp")
            self.assertEqual(word[4], "e")
            self.assertIn(word[5], "rlt")

    def test_kept_parts_come_from_the_template_and_a_missing_slot_gives_nothing(self):
        model = SyllableModel(self.WORDS)
        template = model.template("banter")
        self.assertEqual(model.fill(template, SplitMix64(1), keep_percent=100), "banter")
        # No word of the model has a three-letter nucleus.
        self.assertEqual(model.fill([("b", "eau", "t")], SplitMix64(1)), "")

    def test_the_same_seed_gives_the_same_strings(self):
        model = SyllableModel(self.WORDS)
        template = model.template("fonder")
        a, b = SplitMix64(9), SplitMix64(9)
        self.assertEqual([model.fill(template, a, 50) for _ in range(20)],
                         [model.fill(template, b, 50) for _ in range(20)])


if __name__ == "__main__":
    unittest.main()
