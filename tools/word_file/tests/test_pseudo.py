import unittest

from word_file.pseudo import Known, PseudoMaker, make_pseudo_words, pseudo_problem, \
    word_plus_suffix
from word_file.settings import BuildError
from word_file.similarity import CommonWords, edit_distance
from word_file.splitmix import SplitMix64
from word_file.stats import Bigrams
from word_file.spelling import SpellingModel

from .test_spelling import WORDS


class AnyString:
    """A spelling model that lets every string through, so that the checks
    after it can be reached one by one."""

    def legal(self, word):
        return True

    def typical(self, word):
        return True


class WordPlusSuffixTest(unittest.TestCase):
    LEXICON = {"hope", "happy", "stop", "plot", "run"}

    def test_finds_a_word_behind_a_common_suffix_with_its_spelling_changes(self):
        cases = [("hopeful", "hope+ful"), ("happiness", "happy+ness"),
                 ("stopping", "stop+ing"), ("hoper", "hope+er"), ("plotters", "plot+ers"),
                 ("plotless", "plot+less"), ("runs", "run+s")]
        for word, found in cases:
            with self.subTest(word=word):
                self.assertEqual(word_plus_suffix(word, self.LEXICON), found)

    def test_strings_without_a_listed_stem_pass(self):
        for word in ["blorft", "ness", "plonker", "y"]:
            with self.subTest(word=word):
                self.assertIsNone(word_plus_suffix(word, self.LEXICON))


class PseudoProblemTest(unittest.TestCase):
    KNOWN = Known({"plot", "garden", "hope", "market"}, CommonWords({"night", "market", "garden"}),
                  names={"reem", "pim"}, profanity=["fuck", "bitch"],
                  foreign={"Spanish": {"caso"}, "German": {"rau", "caso"}})

    def test_each_check_names_what_is_wrong(self):
        cases = [("ab", "length or letters"), ("Plonk", "length or letters"),
                 ("blorftabcdefgh", "length or letters"), ("plot", "is a word"),
                 ("spassy", "looks offensive"), ("blorting", "looks inflected"),
                 ("flonks", "looks inflected"), ("blorted", "looks inflected"),
                 ("plotful", "is plot+ful"), ("blogardenra", "holds garden"),
                 ("arket", "cut from market"), ("marxet", "too close to market"),
                 ("caso", "is a word of Spanish"), ("rau", "is a word of German"),
                 ("blorft", None), ("floss", None)]
        for word, problem in cases:
            with self.subTest(word=word):
                self.assertEqual(pseudo_problem(word, self.KNOWN, AnyString()), problem)

    def test_spelling_model_rejects_foreign_letter_sequences_and_rare_edges(self):
        model, known = SpellingModel(WORDS), Known(set(), CommonWords(set()))
        self.assertEqual(pseudo_problem("xplot", known, model),
                         "letter sequence not found in English words")
        # Every trigram occurs (in planet), but only one word starts "pla".
        self.assertEqual(pseudo_problem("planet", known, model), "rare start or end")


# Two-syllable words, every start and end shared by five of them, with one
# pairing of each first syllable left out so that there is something to make.
MODEL = [a + b for i, a in enumerate(["ban", "cen", "din", "fon", "mun", "pan", "ten"])
         for j, b in enumerate(["ter", "der", "ner", "per", "ker", "ler"]) if (i + j) % 7]


class PseudoMakerTest(unittest.TestCase):
    def maker(self, lexicon=frozenset(), seed=3):
        known = Known(set(MODEL) | set(lexicon), CommonWords(set()))
        return PseudoMaker(MODEL, known, Bigrams(MODEL), SplitMix64(seed))

    def test_takes_the_target_shape_and_comes_no_closer_than_three_letters(self):
        maker = self.maker()
        word = maker.match("banter", 2.0)
        self.assertIsNotNone(word)
        self.assertEqual(len(word), 6)
        self.assertNotIn(word, MODEL)
        self.assertGreaterEqual(edit_distance(word, "banter"), 3)
        self.assertEqual(maker.made, [word])

    def test_prefers_the_candidate_nearest_the_goal(self):
        bigrams = Bigrams(MODEL)
        low = self.maker().match("banter", 0.0)
        high = self.maker().match("banter", 9.0)
        self.assertLessEqual(bigrams.log_frequency(low), bigrams.log_frequency(high))

    def test_the_same_seed_gives_the_same_words(self):
        self.assertEqual(self.maker(seed=11).match("danper", 2.0),
                         self.maker(seed=11).match("danper", 2.0))

    def test_a_band_nothing_can_be_made_for_is_an_error_naming_its_words(self):
        real = {level: ["xq"] * 120 for level in range(1, 6)}  # no vowel: no template
        with self.assertRaisesRegex(BuildError, "level 1"):
            make_pseudo_words(real, MODEL, Known(set(MODEL), CommonWords(set())),
                              Bigrams(MODEL), SplitMix64(1))


if __name__ == "__main__":
    unittest.main()
