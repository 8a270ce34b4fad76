import unittest

from word_file.splitmix import SplitMix64
from word_file.spelling import SpellingModel, syllable_parts

WORDS = ["strap", "stretch", "blond", "plot", "pond", "trip", "splash", "clamp",
         "stamp", "grand", "planet", "stable", "station", "stand", "strand"]


class SyllablePartsTest(unittest.TestCase):
    def test_splits_one_syllable_words_only(self):
        cases = [("stretch", ("str", "e", "tch")), ("eat", ("", "ea", "t")),
                 ("plot", ("pl", "o", "t")), ("planet", None), ("yes", None),
                 ("rhythm", ("rh", "y", "thm")), ("psst", None)]
        for word, parts in cases:
            with self.subTest(word=word):
                self.assertEqual(syllable_parts(word), parts)


class SpellingModelTest(unittest.TestCase):
    def setUp(self):
        self.model = SpellingModel(WORDS)

    def test_legal_means_every_trigram_with_its_edges_occurs(self):
        self.assertTrue(self.model.legal("strand"))
        self.assertTrue(self.model.legal("plond"))     # pl..lon..ond all seen
        self.assertFalse(self.model.legal("xplot"))    # ^xp never starts a word
        self.assertFalse(self.model.legal("stra"))     # no word ends in "ra"

    def test_typical_needs_start_and_end_shared_by_five_words(self):
        # "sta" starts 5 of these words and "and" ends 6; "blo" starts one
        # and "amp" ends two.
        model = SpellingModel(WORDS + ["sand", "band", "land", "stack"])
        self.assertTrue(model.typical("stakand"))
        self.assertFalse(model.typical("stakamp"))
        self.assertFalse(model.typical("blakand"))

    def test_made_strings_are_legal_and_the_same_for_the_same_seed(self):
        rng_a, rng_b = SplitMix64(9), SplitMix64(9)
        made_a = [self.model.make(rng_a, 13) for _ in range(30)]
        made_b = [self.model.make(rng_b, 13) for _ in range(30)]
        self.assertEqual(made_a, made_b)
        self.assertTrue(any(made_a))
        for word in filter(None, made_a):
            self.assertTrue(self.model.legal(word), word)

    def test_syllables_join_an_onset_and_vowel_that_begin_a_real_word(self):
        rng = SplitMix64(5)
        syllables = [self.model.syllable(rng) for _ in range(200)]
        bodies = {"".join(syllable_parts(w)[:2]) for w in WORDS if syllable_parts(w)}
        made = [s for s in syllables if s]
        self.assertTrue(made)
        for syllable in made:
            onset, vowel, _ = syllable_parts(syllable)
            self.assertIn(onset + vowel, bodies)


if __name__ == "__main__":
    unittest.main()
