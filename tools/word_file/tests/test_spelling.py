import unittest

from word_file.spelling import SpellingModel

WORDS = ["strap", "stretch", "blond", "plot", "pond", "trip", "splash", "clamp",
         "stamp", "grand", "planet", "stable", "station", "stand", "strand"]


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


if __name__ == "__main__":
    unittest.main()
