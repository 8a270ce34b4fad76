import unittest

from word_file.languages import fold, is_cognate, parse_word_list


class FoldTest(unittest.TestCase):
    def test_a_word_is_read_as_a_learner_types_it(self):
        cases = [("canción", "cancion"), ("Straße", "strasse"), ("łódź", "lodz"),
                 ("Ærø", "aero"), ("ağaç", "agac"), ("người", "nguoi"), ("CASO", "caso"),
                 ("l'eau", None), ("e-mail", None), ("2do", None)]
        for word, folded in cases:
            with self.subTest(word=word):
                self.assertEqual(fold(word), folded)


class ParseWordListTest(unittest.TestCase):
    def test_a_plain_list_gives_its_words_folded(self):
        self.assertEqual(parse_word_list("caso\nCanción\nl'eau\n\n", hunspell=False),
                         {"caso", "cancion"})

    def test_a_hunspell_dictionary_gives_its_stems_without_count_or_flags(self):
        text = "4\nev/12,40\nağaç/3\tpo:noun\nRau\n"
        self.assertEqual(parse_word_list(text, hunspell=True), {"ev", "agac", "rau"})


class CognateTest(unittest.TestCase):
    SPANISH = {"doctor", "problema", "cultura", "nacion", "budget", "cas"}

    def test_same_spelling_or_a_different_ending_from_six_letters(self):
        cases = [("doctor", True), ("problem", True), ("culture", True),
                 ("nation", False),     # differs inside the word
                 ("budge", False),      # five letters: one apart by chance
                 ("case", False), ("cas", True)]
        for word, cognate in cases:
            with self.subTest(word=word):
                self.assertEqual(is_cognate(word, self.SPANISH), cognate)


if __name__ == "__main__":
    unittest.main()
