import re
import unittest

from word_file import lists


class ParsingTest(unittest.TestCase):
    def test_entries_ignore_comments_and_blank_lines(self):
        text = "# heading\nalpha beta  # trailing note\n\n  gamma\n#delta\n"
        self.assertEqual(lists.parse_entries(text), ["alpha", "beta", "gamma"])

    def test_irregular_pairs_map_form_to_base(self):
        self.assertEqual(lists.parse_irregular(["went:go", "same:same", "men:man"]),
                         {"went": "go", "men": "man"})

    def test_a_malformed_irregular_pair_is_an_error_not_a_silent_skip(self):
        for bad in ["went", "went:", ":go"]:
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                lists.parse_irregular([bad])


class ShippedListsTest(unittest.TestCase):
    """An entry with a capital or a stray character would never match a word
    and so would quietly stop keeping that word out."""

    def test_every_entry_is_lower_case_letters(self):
        plain = re.compile(r"[a-z]+(-[a-z]+)?$")
        for name in ["abbreviations", "contraction_parts", "not_plurals", "not_inflected",
                     "taboo_words", "taboo_parts_real", "taboo_parts_pseudo", "known_strings"]:
            for entry in lists.read_list(name):
                with self.subTest(list=name, entry=entry):
                    self.assertRegex(entry, plain)
        for form, base in lists.IRREGULAR.items():
            with self.subTest(form=form):
                self.assertRegex(form + base, r"^[a-z]+$")

    def test_the_lists_hold_what_they_are_for(self):
        self.assertIn("okay", lists.ABBREVIATIONS)
        self.assertIn("gonna", lists.CONTRACTION_PARTS)
        self.assertEqual(lists.IRREGULAR["went"], "go")
        self.assertIn("physics", lists.NOT_PLURALS)
        self.assertIn("pim", lists.KNOWN_STRINGS)
        self.assertIn("wicked", lists.NOT_INFLECTED)
        # Pseudo-words are checked against the real-word pieces as well.
        self.assertIn("fuck", lists.TABOO_PARTS_PSEUDO)
        self.assertIn("ass", lists.TABOO_PARTS_PSEUDO)
        self.assertNotIn("ass", lists.TABOO_PARTS_REAL)

    def test_taboo_catches_listed_words_and_derived_forms_but_not_innocent_ones(self):
        for word, taboo in [("porno", True), ("pornographic", True), ("unfuckable", True),
                            ("hangover", True), ("canal", False), ("skill", False),
                            ("classic", False)]:
            with self.subTest(word=word):
                self.assertIs(lists.is_taboo(word), taboo)


if __name__ == "__main__":
    unittest.main()
