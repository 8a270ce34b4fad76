import unittest

from word_file.pseudo import pseudo_problem, word_plus_suffix
from word_file.similarity import CommonWords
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
    LEXICON = {"plot", "garden", "hope", "market"}
    COMMON = CommonWords({"night", "market", "garden"})

    def test_each_check_names_what_is_wrong(self):
        cases = [("ab", "length or letters"), ("Plonk", "length or letters"),
                 ("blorftabcdefgh", "length or letters"), ("plot", "is a word"),
                 ("spassy", "looks offensive"), ("blorting", "looks inflected"),
                 ("flonks", "looks inflected"), ("blorted", "looks inflected"),
                 ("plotful", "is plot+ful"), ("blogardenra", "holds garden"),
                 ("arket", "cut from market"), ("marxet", "too close to market"),
                 ("blorft", None), ("floss", None)]
        for word, problem in cases:
            with self.subTest(word=word):
                self.assertEqual(pseudo_problem(word, self.LEXICON, self.COMMON, AnyString()),
                                 problem)

    def test_spelling_model_rejects_foreign_letter_sequences_and_rare_edges(self):
        model = SpellingModel(WORDS)
        self.assertEqual(pseudo_problem("xplot", set(), CommonWords(set()), model),
                         "letter sequence not found in English words")
        # Every trigram occurs (in planet), but only one word starts "pla".
        self.assertEqual(pseudo_problem("planet", set(), CommonWords(set()), model),
                         "rare start or end")


if __name__ == "__main__":
    unittest.main()
