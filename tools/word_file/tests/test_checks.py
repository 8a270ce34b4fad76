import unittest

from word_file.build import lay_out
from word_file.bands import Clippings
from word_file.checks import Checks, check_cognates, check_foreign, check_format, \
    check_pseudo_words, check_real_words, check_second_ranking
from word_file.second_ranking import SecondRanking
from word_file.pseudo import Known
from word_file.settings import BANDS, LEVEL_ORDER, LINES
from word_file.similarity import CommonWords
from word_file.stats import Bigrams

from .fixtures import word


def good_lines() -> list[str]:
    columns = {level: [word(level * LINES + i, 3 + i % 11) for i in range(LINES)]
               for level in LEVEL_ORDER}
    return lay_out(columns)


def failed(lines: list[str]) -> list[str]:
    checks = Checks()
    check_format(checks, lines)
    return [text for ok, text in checks.results if not ok]


def replace_line(index, change):
    lines = good_lines()
    lines[index] = change(lines[index])
    return lines


class FormatChecksTest(unittest.TestCase):
    def test_a_well_formed_file_passes(self):
        self.assertEqual(failed(good_lines()), [])
        self.assertEqual(len(good_lines()[0]), 90)

    def test_each_fault_fails_its_check(self):
        first_word = good_lines()[0][1:15].rstrip()
        cases = {
            "file has 119 lines": good_lines()[:-1],
            "every line is exactly 90 characters": replace_line(5, lambda l: l[:-1]),
            "every line, the last too, ends in CR LF": replace_line(
                7, lambda l: l[:20] + "\n" + l[21:]),
            "the file is plain ASCII": replace_line(3, lambda l: "1\u00e9" + l[2:]),
            "every item is a level digit": replace_line(2, lambda l: "1ab cd" + l[6:]),
            "every line holds levels": replace_line(
                9, lambda l: l[15:30] + l[:15] + l[30:]),
            "no word or pseudo-word appears twice": replace_line(
                11, lambda l: l[:75] + ("0" + first_word).ljust(15)),
            "every word is 3..13 lower-case letters": replace_line(
                4, lambda l: l[:15] + "2Qxyz".ljust(15) + l[30:]),
        }
        for check, lines in cases.items():
            with self.subTest(check=check):
                self.assertTrue(any(text.startswith(check) for text in failed(lines)),
                                failed(lines))

    def test_short_or_ragged_lines_fail_the_checks_rather_than_crash_them(self):
        self.assertTrue(failed(["1abc", ""] * 60))


def failed_texts(checks: Checks) -> str:
    return " | ".join(text for ok, text in checks.results if not ok)


class WordChecksTest(unittest.TestCase):
    """The checks see the finished words afresh: each planted fault fails
    its check, whatever the picking or making did."""

    def setUp(self):
        self.ranking = [(word(i, 5), 10000 - i) for i in range(10000)]
        self.picks = {level: [(first + i, self.ranking[first + i - 1][0]) for i in range(LINES)]
                      for level, (first, _) in BANDS.items()}

    def plant(self, level, index, planted):
        rank = self.picks[level][index][0]
        self.ranking[rank - 1] = (planted, 1)
        self.picks[level][index] = (rank, planted)

    def real_failures(self, names=frozenset()):
        words = {w for w, _ in self.ranking}
        checks = Checks()
        check_real_words(checks, self.picks, self.ranking, words, words, set(names),
                         Clippings([w for w in words if not w.startswith("q")]))
        return failed_texts(checks)

    def test_sound_real_words_pass(self):
        self.assertEqual(self.real_failures(), "")

    def test_each_real_word_fault_is_named(self):
        self.ranking[10] = ("farm", 1)
        self.plant(3, 5, "farming")
        self.plant(2, 7, "memo")
        self.plant(1, 9, "legion")
        self.plant(4, 2, "machete")
        failures = self.real_failures(names={"legion"})
        for fault in ["farming<farm", "memo (listed in the tool)", "['legion']",
                      "no real word is on the taboo list"]:
            with self.subTest(fault=fault):
                self.assertIn(fault, failures)

    def test_pseudo_word_faults_and_a_mismatched_band_fail(self):
        real = [w for level in BANDS for _, w in self.picks[level]]
        pseudo = {level: [w[::-1] for _, w in self.picks[level][:24]] for level in BANDS}
        pseudo[1][0], pseudo[2][0], pseudo[3][0] = "reem", "fock", "memo"
        known = Known(set(real), CommonWords(set()), names={"reem"}, profanity=["fuck"])
        checks = Checks()
        check_pseudo_words(checks, pseudo, self.picks, {"a list": {"zzz"}}, known,
                           real, Bigrams(real))
        failures = failed_texts(checks)
        for fault in ["first name of the npm name data sets: ['reem']",
                      "one letter from a word of the profanity list: [('fock', 'fuck')]",
                      "known string of the tool's lists: ['memo']"]:
            with self.subTest(fault=fault):
                self.assertIn(fault, failures)
        # Reversed made-up words start with letters no real word starts with,
        # so their letter pairs are rarer: the side-by-side check catches it.
        self.assertIn("bigram log-frequency of its pseudo-words", failures)


class LearnerChecksTest(WordChecksTest):
    """The checks for learners of any first language: the second ranking,
    the cognate shares and the words of other languages."""

    def levels(self):
        # Levels by thousand of the ranking: 10 up to 5k, then one level a
        # band: each band's median class rises.
        by_thousand = [10] * 5 + [20, 35, 40, 50, 55] + [60] * 10
        return {w: by_thousand[i // 1000] for i, (w, _) in enumerate(self.ranking)}

    def second_failures(self, levels):
        checks = Checks()
        check_second_ranking(checks, self.picks, SecondRanking(levels, self.ranking))
        return failed_texts(checks)

    def test_bands_that_agree_and_fall_on_both_rankings_pass(self):
        self.assertEqual(self.second_failures(self.levels()), "")

    def test_a_word_far_from_its_level_and_a_band_that_does_not_fall_fail(self):
        levels = self.levels()
        far = self.picks[5][3][1]
        levels[far] = 10                      # level 10 spans the top 5k: far from 10k
        failures = self.second_failures(levels)
        self.assertIn(f"{far} (9004, level 10)", failures)
        # Band 4 made of band 3's level: its median class no longer rises.
        for _, w in self.picks[4]:
            levels[w] = 40
        self.assertIn("level 4: median SUBTLEX-US rank", self.second_failures(levels))

    def test_cognate_shares_far_apart_fail(self):
        even = {w for level in BANDS for _, w in self.picks[level][:30]}
        cognates = lambda w: frozenset({"Spanish"}) if w in even else frozenset()
        checks = Checks()
        check_cognates(checks, self.picks, cognates, ["Spanish"])
        self.assertEqual(failed_texts(checks), "")
        uneven = even | {w for _, w in self.picks[5][30:40]}
        cognates = lambda w: frozenset({"Spanish"}) if w in uneven else frozenset()
        checks = Checks()
        check_cognates(checks, self.picks, cognates, ["Spanish"])
        self.assertIn("cognates in Spanish: 25.0% 25.0% 25.0% 25.0% 33.3%", failed_texts(checks))

    def test_a_pseudo_word_of_another_language_fails(self):
        pseudo = {level: ["blorft", "caso"] if level == 1 else ["plonder"] for level in BANDS}
        known = Known(set(), CommonWords(set()),
                      foreign={"Spanish": {"caso"}, "German": {"rau"}})
        checks = Checks()
        check_foreign(checks, pseudo, known)
        self.assertEqual(failed_texts(checks), "no pseudo-word is a word of Spanish: ['caso']")


if __name__ == "__main__":
    unittest.main()
