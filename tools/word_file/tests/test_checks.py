import unittest

from word_file.build import lay_out
from word_file.checks import Checks, check_format
from word_file.settings import LEVEL_ORDER, LINES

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


if __name__ == "__main__":
    unittest.main()
