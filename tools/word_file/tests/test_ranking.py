import unittest

from word_file.ranking import base_candidates, build_ranking, has_own_plural, shorter_bases

from .fixtures import subtlex


class BaseCandidatesTest(unittest.TestCase):
    def test_spelling_rules_find_the_base(self):
        cases = [("cried", "cry"), ("happier", "happy"), ("stopped", "stop"),
                 ("running", "run"), ("hoped", "hope"), ("making", "make"),
                 ("lying", "lie"), ("basically", "basic"), ("wolves", "wolf"),
                 ("knives", "knife"), ("firemen", "fireman"),
                 ("grandchildren", "grandchild"), ("boxes", "box"), ("cats", "cat")]
        for form, base in cases:
            with self.subTest(form=form):
                self.assertIn(base, {b for _, b in base_candidates(form)})

    def test_words_that_only_look_inflected_have_no_base(self):
        # moss is no plural, early no adverb of ear, and a three-letter
        # word is not a two-letter base plus -d.
        for word in ["moss", "dress", "early", "wicked", "during", "mid", "as"]:
            with self.subTest(word=word):
                self.assertEqual(list(base_candidates(word)), [])

    def test_two_letter_bases_only_for_plurals(self):
        self.assertEqual(list(base_candidates("pas")), [("s", "pa")])
        self.assertNotIn("mi", {b for _, b in base_candidates("mid")})

    def test_own_plural_marks_a_noun(self):
        lexicon = {"building", "buildings", "belly", "bellies", "walked"}
        self.assertTrue(has_own_plural("building", lexicon))
        self.assertTrue(has_own_plural("belly", lexicon))
        self.assertFalse(has_own_plural("walked", lexicon))


class ShorterBasesTest(unittest.TestCase):
    def test_finds_the_base_a_taker_reads_the_form_off(self):
        cases = [("remarkably", "remarkable"), ("horribly", "horrible"), ("gently", "gentle"),
                 ("tracing", "trace"), ("farming", "farm"), ("parting", "part"),
                 ("flaming", "flame"), ("strangler", "strangle"), ("happiness", "happy"),
                 ("darkness", "dark"), ("apples", "apple"), ("cried", "cry")]
        for form, base in cases:
            with self.subTest(form=form):
                self.assertIn(base, shorter_bases(form))

    def test_words_listed_as_not_inflected_have_no_shorter_base(self):
        for word in ["sheer", "herring", "wicked", "business"]:
            with self.subTest(word=word):
                self.assertNotIn(word[:3], shorter_bases(word))
        self.assertEqual(shorter_bases("sheer"), set())


class BuildRankingTest(unittest.TestCase):
    AMERICAN = ["walk", "walked", "walks", "wick", "wicked", "build", "building",
                "buildings", "go", "went", "okay", "okays", "Bill", "bill", "TV",
                "Michael", "color", "apple", "apples", "a", "x"]
    BRITISH = ["walk", "walked", "walks", "wick", "wicked", "build", "building",
               "buildings", "go", "went", "okay", "okays", "Bill", "bill", "TV",
               "Michael", "colour", "apple", "apples", "a", "x"]

    def rank(self, *pairs):
        ranking, excluded, names = build_ranking(
            subtlex(*pairs), self.AMERICAN, self.BRITISH, {"went": "go"})
        return dict(ranking), [w for w, _ in ranking], excluded, names

    def test_inflected_forms_add_their_counts_to_the_base(self):
        counts, order, _, _ = self.rank(("walk", 100), ("walked", 50), ("walks", 30),
                                        ("go", 10), ("went", 500))
        self.assertEqual(counts, {"walk": 180, "go": 510})
        self.assertEqual(order, ["go", "walk"])

    def test_guards_keep_other_words_apart(self):
        # wicked is not wick+ed when wick is far rarer; building has a
        # plural of its own, so it is a noun and not a form of build.
        counts, _, _, _ = self.rank(("wick", 10), ("wicked", 100), ("build", 300),
                                    ("building", 200), ("buildings", 40))
        self.assertEqual(counts, {"wick": 10, "wicked": 100, "build": 300, "building": 240})

    def test_plurals_fold_even_into_a_rarer_singular(self):
        counts, _, _, _ = self.rank(("apple", 5), ("apples", 100))
        self.assertEqual(counts, {"apple": 105})

    def test_ties_rank_alphabetically(self):
        _, order, _, _ = self.rank(("wick", 7), ("apple", 7), ("build", 7))
        self.assertEqual(order, ["apple", "build", "wick"])

    def test_exclusions_are_counted_with_their_reason(self):
        counts, _, excluded, _ = self.rank(("TV", 90), ("Michael", 80), ("zzyzx", 70),
                                           ("okay", 60), ("okays", 50), ("don", 40),
                                           ("x", 30), ("a", 20), ("café", 10))
        self.assertEqual(counts, {"a": 20})
        reasons = {word: reason for reason, words in excluded.items() for word in words}
        self.assertIn("abbreviation", reasons["TV"])
        self.assertIn("proper noun", reasons["Michael"])
        self.assertIn("not in the dictionaries", reasons["zzyzx"])
        self.assertIn("listed in the tool", reasons["okay"])
        self.assertIn("excluded word", reasons["okays>okay"])
        self.assertIn("contraction", reasons["don"])
        self.assertIn("single letter", reasons["x"])
        self.assertIn("plain letters", reasons["café"])

    def test_a_word_mostly_capitalised_and_listed_capitalised_keeps_its_rank_but_is_flagged(self):
        counts, _, _, names = self.rank(("Bill", 100), ("walk", 50))
        self.assertEqual(counts, {"bill": 100, "walk": 50})
        self.assertEqual(names, {"bill"})

    def test_a_spelling_listed_by_only_one_list_still_ranks(self):
        counts, _, _, _ = self.rank(("color", 30), ("colour", 20))
        self.assertEqual(counts, {"color": 30, "colour": 20})


if __name__ == "__main__":
    unittest.main()
